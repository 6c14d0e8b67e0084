#include "ui/Idioma.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QtCore/private/qlocale_p.h>

namespace ui {

namespace {

// The system's locale as Qt's own views read it (the file dialog's dates,
// for one): Brazilian Portuguese whatever the environment's LANG says, with
// Qt's own data for it.
class LocaleBrasil : public QSystemLocale {
public:
    QVariant query(QueryType, QVariant) const override { return {}; }
    QLocale fallbackLocale() const override { return QLocale(QLocale::Portuguese, QLocale::Brazil); }
};

// Texts of Qt's own windows that its Brazilian translation leaves in English.
class TextosQtFaltantes : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* contexto, const char* texto, const char*, int) const override {
        static const struct {
            const char* contexto;
            const char* texto;
            const char* traducao;
        } kTextos[] = {
            {"QAbstractFileIconProvider", "Folder", "Pasta"},
            {"QAbstractFileIconProvider", "Drive", "Unidade"},
            {"QAbstractFileIconProvider", "Shortcut", "Atalho"},
            {"QAbstractFileIconProvider", "Unknown", "Desconhecido"},
        };
        for (const auto& t : kTextos)
            if (qstrcmp(contexto, t.contexto) == 0 && qstrcmp(texto, t.texto) == 0) return QString::fromUtf8(t.traducao);
        return {};
    }
};

}  // namespace

void UsaIdiomaDoUsuario() {
    static QTranslator* traducao = nullptr;
    if (traducao || !QCoreApplication::instance()) return;
    static LocaleBrasil sistema;
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(brasil);
    traducao = new QTranslator(QCoreApplication::instance());
    if (traducao->load(brasil, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(traducao);
    // Asked before Qt's own, for what that one lacks.
    QCoreApplication::installTranslator(new TextosQtFaltantes(QCoreApplication::instance()));
}

}  // namespace ui
