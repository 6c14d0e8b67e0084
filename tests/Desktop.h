// An X server of its own (Xvfb) with a window manager (openbox), for tests
// that run on a real desktop: in this process (Usa) or in the programs it
// starts (Ambiente).
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>

namespace teste {

class Desktop {
public:
    // False, with the reason, when no display can be started here.
    bool Inicia(QString& motivo) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString wm = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (xvfb.isEmpty() || wm.isEmpty()) {
            motivo = QStringLiteral("Xvfb or openbox is not installed (scripts/setup.sh installs both)");
            return false;
        }
        // The server writes the number of the display it took.
        servidor_.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp")});
        QByteArray numero;
        while (!numero.contains('\n') && servidor_.waitForReadyRead(20000)) numero += servidor_.readAllStandardOutput();
        if (!numero.contains('\n')) {
            motivo = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(servidor_.readAllStandardError());
            return false;
        }
        display_ = QStringLiteral(":") + QString::fromLatin1(numero.trimmed());
        gerente_.setProcessEnvironment(Ambiente());
        gerente_.start(wm, {QStringLiteral("--sm-disable")});
        if (!gerente_.waitForStarted(20000)) {
            motivo = QStringLiteral("openbox did not start");
            return false;
        }
        return true;
    }
    // This process's Qt goes to the display.
    void Usa() const {
        qputenv("DISPLAY", display_.toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    // The environment of a program that runs on the display.
    QProcessEnvironment Ambiente() const {
        QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
        amb.insert(QStringLiteral("DISPLAY"), display_);
        amb.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return amb;
    }
    ~Desktop() {
        for (QProcess* p : {&gerente_, &servidor_}) {
            p->terminate();
            p->waitForFinished(5000);
        }
    }

private:
    QProcess servidor_, gerente_;
    QString display_;
};

}  // namespace teste
