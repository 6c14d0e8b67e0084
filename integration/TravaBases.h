// Keeps two runs of the integrator off the same databases: a run holds an
// exclusive lock on its .udl files for as long as the program lives, and a
// second start on either file learns which process holds it.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace integracao {

class TravaBases {
public:
    TravaBases() = default;
    ~TravaBases() { solta(); }
    TravaBases(const TravaBases&) = delete;
    TravaBases& operator=(const TravaBases&) = delete;

    // Locks every file of the list that can be opened (one that cannot is
    // left to the connection to report). Already holding the same list
    // succeeds at once. On failure nothing stays locked, emUso names the
    // file and quem the process that holds it.
    bool trava(const QStringList& arquivos, QString& emUso, QString& quem);
    void solta();

private:
    std::vector<int> fds_;
    QStringList arquivos_;
};

}  // namespace integracao
