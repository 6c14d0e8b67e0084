/*
 * Keeps two integrator processes off the same databases by taking an exclusive flock on each .udl
 * file. When a lock is refused, it looks up the holder in /proc/locks. trava opens and locks the
 * listed files in order and keeps their descriptors open. solta closes them, which drops the
 * locks.
 */
#include "TravaBases.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace integracao {

namespace {

// The process holding a flock on the file open as fd, from /proc/locks.
QString dono(int fd) {
    // Matches this file's device and inode against the "MAJ:MIN:INODE" field of /proc/locks, with
    // both device numbers in hex. For example, major 8, minor 1 and inode 5678 give "08:01:5678".
    struct stat st {};
    if (::fstat(fd, &st) != 0) return QStringLiteral("processo desconhecido");
    const QString alvo = QStringLiteral(":%1").arg(qulonglong(st.st_ino));
    const QString dispositivo =
        QStringLiteral("%1:%2").arg(major(st.st_dev), 2, 16, QLatin1Char('0')).arg(minor(st.st_dev), 2, 16, QLatin1Char('0'));
    QFile travas(QStringLiteral("/proc/locks"));
    if (!travas.open(QIODevice::ReadOnly)) return QStringLiteral("processo desconhecido");
    QString pid, soInode;
    for (const QByteArray& linha : travas.readAll().split('\n')) {
        // "1: FLOCK  ADVISORY  WRITE 1234 00:1a:5678 0 EOF"
        const QStringList c = QString::fromLatin1(linha).simplified().split(QLatin1Char(' '));
        // Only FLOCK entries count; c[4] is the holder's pid and c[5] the device and inode.
        if (c.size() < 6 || c[1] != QLatin1String("FLOCK")) continue;
        if (c[5] == dispositivo + alvo) pid = c[4];
        else if (c[5].endsWith(alvo) && soInode.isEmpty()) soInode = c[4];  // a layered file system shows another device
    }
    // An exact device match is preferred. The first inode-only match is used only when no exact
    // match exists.
    if (pid.isEmpty()) pid = soInode;
    if (!pid.isEmpty()) {
        QFile linhaComando(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QString programa;
        // cmdline is NUL-separated; its first field is the program path.
        if (linhaComando.open(QIODevice::ReadOnly)) programa = QString::fromLocal8Bit(linhaComando.readAll().split('\0').value(0));
        return programa.isEmpty() ? QStringLiteral("processo %1").arg(pid)
                                  : QStringLiteral("processo %1, %2").arg(pid, programa);
    }
    return QStringLiteral("processo desconhecido");
}

}  // namespace

bool TravaBases::trava(const QStringList& arquivos, QString& emUso, QString& quem) {
    // Holding the same list already returns true without reopening anything, so repeated runs keep
    // the lock they took first.
    if (!fds_.empty() && arquivos == arquivos_) return true;
    solta();
    for (const QString& a : arquivos) {
        // O_CLOEXEC keeps the descriptor, and so the lock, out of any program this process starts.
        const int fd = ::open(QFile::encodeName(a).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        // LOCK_NB makes a held lock fail at once instead of waiting for the other process.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            emUso = a;
            quem = dono(fd);
            ::close(fd);
            // Drops the locks this call already took, so a refusal leaves nothing locked.
            solta();
            return false;
        }
        fds_.push_back(fd);
    }
    arquivos_ = arquivos;
    return true;
}

void TravaBases::solta() {
    // Closing each descriptor releases its flock.
    for (int fd : fds_) ::close(fd);
    fds_.clear();
    arquivos_.clear();
}

}  // namespace integracao
