/*
 * Wraps a font choice and the printer's page set-up in dialogs, and builds modeless find and
 * replace windows. The find window is built only on the first Execute, as a tool window. Until
 * then the search text lives in findText_; once the line edit exists, the edit's contents are the
 * text. Each button rewrites the action bits in Options and then raises OnFind or OnReplace.
 * TReplaceDialog overrides monta to add its row and buttons to the base grid.
 */
#include "FindDialogs.h"
#include "MensagensUi.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

namespace ui {

TFontDialog::TFontDialog(TComponent* AOwner) : TComponent(AOwner), font_(new TFont) {}
TFontDialog::~TFontDialog() { delete font_; }
bool TFontDialog::Execute() { return DialogService().ExecuteFontDialog(*font_); }

TFindDialog::TFindDialog(TComponent* AOwner) : TComponent(AOwner) {}

// janela_ is a QPointer, so data() is null once the window has already been destroyed, and
// deleting null does nothing.
TFindDialog::~TFindDialog() { delete janela_.data(); }

// Text typed into the open window takes precedence over the stored copy. Before the window exists,
// the stored copy is returned.
String TFindDialog::FindText() const { return edLocalizar_ ? edLocalizar_->text() : findText_; }

void TFindDialog::SetFindText(const String& t) {
    findText_ = t;
    if (edLocalizar_) edLocalizar_->setText(t);
}

bool TFindDialog::Execute() {
    // The window is built once and later calls re-show that same window, so typed text and the
    // window's position survive. The call always returns true.
    if (!janela_) {
        auto* d = new QDialog(nullptr, Qt::Tool);
        d->setObjectName(Name());
        monta(d);
    }
    janela_->show();
    janela_->raise();
    janela_->activateWindow();
    return true;
}

void TFindDialog::CloseDialog() {
    if (janela_) janela_->hide();
}

void TFindDialog::localizar() {
    findText_ = FindText();
    // Only the find-next bit is left among the action bits. For example, Options 257
    // (frDown|frReplaceAll) loses 384 to become 1, then gains 2 to become 3.
    Options = (Options & ~(frReplace | frReplaceAll)) | frFindNext;
    if (OnFind) RunGuarded(this, [&] { OnFind(this); });
}

void TFindDialog::monta(QDialog* d) {
    // Grid rows: row 0 holds the search text, row 3 holds Cancel, and rows 1 and 2 stay free for
    // TReplaceDialog. The dialog d is the context of each connection, so the connections end with
    // the window.
    janela_ = d;
    d->setWindowTitle(QStringLiteral("Localizar"));
    auto* g = new QGridLayout(d);
    g->addWidget(new QLabel(QStringLiteral("Localizar:"), d), 0, 0);
    edLocalizar_ = new QLineEdit(findText_, d);
    edLocalizar_->setObjectName(QStringLiteral("EdLocalizar"));
    g->addWidget(edLocalizar_, 0, 1);
    auto* bl = new QPushButton(QStringLiteral("Localizar Próxima"), d);
    bl->setObjectName(QStringLiteral("BtLocalizar"));
    bl->setDefault(true);
    g->addWidget(bl, 0, 2);
    auto* bc = new QPushButton(QStringLiteral("Cancelar"), d);
    bc->setObjectName(QStringLiteral("BtCancelar"));
    g->addWidget(bc, 3, 2);
    QObject::connect(bl, &QPushButton::clicked, d, [this] { localizar(); });
    QObject::connect(bc, &QPushButton::clicked, d, [this] { CloseDialog(); });
}

String TReplaceDialog::ReplaceText() const { return edSubstituir_ ? edSubstituir_->text() : replaceText_; }

void TReplaceDialog::SetReplaceText(const String& t) {
    replaceText_ = t;
    if (edSubstituir_) edSubstituir_->setText(t);
}

void TReplaceDialog::substituir(TFindOption o) {
    findText_ = FindText();
    replaceText_ = ReplaceText();
    // All three action bits are cleared before o is set, so exactly one of them is left on.
    Options = (Options & ~(frFindNext | frReplace | frReplaceAll)) | o;
    if (OnReplace) RunGuarded(this, [&] { OnReplace(this); });
}

void TReplaceDialog::monta(QDialog* d) {
    TFindDialog::monta(d);
    d->setWindowTitle(QStringLiteral("Substituir"));
    // The static_cast relies on the base monta having installed a QGridLayout on d.
    auto* g = static_cast<QGridLayout*>(d->layout());
    g->addWidget(new QLabel(QStringLiteral("Substituir por:"), d), 1, 0);
    edSubstituir_ = new QLineEdit(replaceText_, d);
    edSubstituir_->setObjectName(QStringLiteral("EdSubstituir"));
    g->addWidget(edSubstituir_, 1, 1);
    auto* bs = new QPushButton(QStringLiteral("Substituir"), d);
    bs->setObjectName(QStringLiteral("BtSubstituir"));
    g->addWidget(bs, 1, 2);
    auto* bt = new QPushButton(QStringLiteral("Substituir Todas"), d);
    bt->setObjectName(QStringLiteral("BtSubstituirTodas"));
    g->addWidget(bt, 2, 2);
    QObject::connect(bs, &QPushButton::clicked, d, [this] { substituir(frReplace); });
    QObject::connect(bt, &QPushButton::clicked, d, [this] { substituir(frReplaceAll); });
}

bool TPrinterSetupDialog::Execute() {
    // With no printer installed, the user is told so and no dialog opens.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        MessageDlg(mensagens::Texto(mensagens::kSemImpressora), mtError, mbOK, 0);
        return false;
    }
    QPrinter printer(QPrinterInfo::defaultPrinter());
    QPageSetupDialog d(&printer);
    return d.exec() == QDialog::Accepted;
}

}  // namespace ui
