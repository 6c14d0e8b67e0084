/*
 * Builds a rich-text editor window bound to one dataset field and wires its menus, tool bar,
 * dialogs and timers to the handlers below. The constructor creates the controls, saves the
 * application's hint handler and puts its own in place so that menu hints reach the status bar,
 * and puts the saved handler back on close query and in the destructor. Find and replace share
 * AchaTexto, which moves the edit's selection to the next match, and TrocaTexto loops over it.
 * Fechar writes unsaved content to the field's dataset before closing. ExibeEditorRich reuses an
 * open instance or makes one, binds it to a field and shows it modeless.
 */
#include "uFormEditRich2.h"

#include "framework/services/cUtilPropriedades.h"
#include "framework/services_ui/cUtilJanelas.h"
#include "rtl/Clock.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>
#include <QShortcut>
#include <QTextCursor>

using namespace ui;
using classes::TObject;

namespace {

// Whether a lock key's light is on, as the kernel's LED class reports it;
// off where no keyboard light can be read.
bool TravaLigada(const char* sufixo) {
    // Looks in the LED class folder for entries named "::" plus the suffix at the end, such as
    // input3::capslock, and reads each entry's brightness file.
    const QDir leds(QStringLiteral("/sys/class/leds"));
    for (const QString& n : leds.entryList({QStringLiteral("*::") + QLatin1String(sufixo)}, QDir::AllEntries)) {
        QFile f(leds.absoluteFilePath(n) + QStringLiteral("/brightness"));
        // A file that cannot be opened is skipped, and any value other than "0" counts as lit.
        // With no matching entry the loop never runs and the result is false.
        if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed() != "0") return true;
    }
    return false;
}

}  // namespace

TFormEditRich::TFormEditRich(classes::TComponent* AOwner) : TForm(AOwner) {
    SetName(QStringLiteral("FormEditRich"));
    SetClientSize(438, 305);
    SetShowHint(true);
    // The menus are built and attached before the tool bar, because montaBarra's speed buttons
    // call the same handlers as the menu items.
    montaMenus();
    MainMenu1->Attach(this);
    montaBarra();

    // The ruler starts hidden and unchecked until the Régua item toggles it. Its paint handler
    // passes the peer's logical horizontal DPI, or 96 while the paint box has no handle.
    PaintBox1 = new TPaintBox(this);
    PaintBox1->SetName(QStringLiteral("PaintBox1"));
    PaintBox1->SetColor(clWhite);
    PaintBox1->SetHeight(20);
    PaintBox1->SetAlign(alTop);
    PaintBox1->SetVisible(false);
    PaintBox1->SetParent(this);
    PaintBox1->OnPaint = [this](TPaintBox* pb, QPainter& p) {
        DesenhaRegua(p, pb->Handle() ? pb->Handle()->logicalDpiX() : 96);
    };

    Pn_Bottom = new ToxPanel(this);
    Pn_Bottom->SetName(QStringLiteral("Pn_Bottom"));
    Pn_Bottom->SetHeight(30);
    Pn_Bottom->SetAlign(alBottom);
    Pn_Bottom->SetParent(this);
    Pn_BotaoFechar = new ToxPanel(this);
    Pn_BotaoFechar->SetName(QStringLiteral("Pn_BotaoFechar"));
    Pn_BotaoFechar->SetWidth(90);
    Pn_BotaoFechar->SetAlign(alRight);
    Pn_BotaoFechar->SetParent(Pn_Bottom);
    Bo_Fechar = new TOxSpeedButton(this);
    Bo_Fechar->SetName(QStringLiteral("Bo_Fechar"));
    Bo_Fechar->SetCaption(QStringLiteral("&Fechar"));
    Bo_Fechar->SetBounds(4, 3, 80, 24);
    Bo_Fechar->SetParent(Pn_BotaoFechar);
    // The close button goes through Fechar, so the save prompt runs just as it does from the menu.
    Bo_Fechar->OnClick = [this](TObject*) { Fechar(); };

    StatusBar = new TStatusBar(this);
    StatusBar->SetName(QStringLiteral("StatusBar"));
    // Panel indices are fixed by this order: 0 text, 1 time, 2 date, 3 CAP, 4 NUM.
    // AtualizaDataHora and AtualizaTravas write by these indices, so a reorder must update both.
    StatusBar->AddPanel({String(), 200, true});
    StatusBar->AddPanel({QStringLiteral("HORA"), 70, false});
    StatusBar->AddPanel({QStringLiteral("DATA"), 70, false});
    StatusBar->AddPanel({QStringLiteral("CAP"), 40, false});
    StatusBar->AddPanel({QStringLiteral("NUM    "), 40, false});
    StatusBar->SetParent(this);

    oxDBRichEdit = new ToxDBRichEdit(this);
    oxDBRichEdit->SetName(QStringLiteral("oxDBRichEdit"));
    oxDBRichEdit->Font()->SetName(QStringLiteral("Tahoma"));
    oxDBRichEdit->Font()->SetSize(8);
    // The document's default font is set as well, so text with no explicit format uses the same
    // face and size as the control font.
    oxDBRichEdit->Document().setDefaultFont(QFont(QStringLiteral("Tahoma"), 8));
    oxDBRichEdit->WantTabs = true;
    oxDBRichEdit->SetAlign(alClient);
    oxDBRichEdit->SetParent(this);
    // Formato reaches the edit through this callback, which returns the pointer created just
    // above.
    Formato.Edit = [this]() -> ToxCustomRichEdit* { return oxDBRichEdit; };

    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->SetName(QStringLiteral("OpenDialog1"));
    OpenDialog1->Title = QStringLiteral("Abrindo Arquivo");
    OpenDialog1->DefaultExt = QStringLiteral("txt");
    OpenDialog1->Filter = QStringLiteral("Arquivo-Texto(*.txt)|*.txt|Todos os Arquivos(*.*)|*.*");
    // ofFileMustExist keeps the open dialog from returning a name that does not exist, so Abrir
    // only loads existing files.
    OpenDialog1->Options |= ofFileMustExist;
    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->SetName(QStringLiteral("SaveDialog1"));
    SaveDialog1->Title = QStringLiteral("Salvar Arquivo");
    SaveDialog1->DefaultExt = QStringLiteral("txt");
    SaveDialog1->Filter = QStringLiteral("Arquivos-Texto(*.txt)|*.txt|Todos os Arquivos(*.*)|*.*");
    SaveDialog1->Options |= ofOverwritePrompt;
    FontDialog1 = new TFontDialog(this);
    FontDialog1->SetName(QStringLiteral("FontDialog1"));
    PrinterSetupDialog1 = new TPrinterSetupDialog(this);
    PrinterSetupDialog1->SetName(QStringLiteral("PrinterSetupDialog1"));
    FindDialog1 = new TFindDialog(this);
    FindDialog1->SetName(QStringLiteral("FindDialog1"));
    // AchaTexto passes 0 as FindText's options, not these flags. Hiding the case, word and
    // direction choices keeps the dialog from offering settings the search does not read.
    FindDialog1->Options = frDown | frHideMatchCase | frHideWholeWord | frHideUpDown;
    FindDialog1->OnFind = [this](TObject*) { AchaTexto(FindDialog1); };
    ReplaceDialog1 = new TReplaceDialog(this);
    ReplaceDialog1->SetName(QStringLiteral("ReplaceDialog1"));
    // Of these options, TrocaTexto reads only frReplaceAll.
    ReplaceDialog1->Options = frDown | frHideMatchCase | frHideUpDown | frWholeWord;
    ReplaceDialog1->OnFind = [this](TObject*) { AchaTexto(ReplaceDialog1); };
    ReplaceDialog1->OnReplace = [this](TObject*) { TrocaTexto(); };

    Timer1 = new TTimer(this);
    Timer1->SetName(QStringLiteral("Timer1"));
    // The lock-key panels are polled every 100 ms, and each tick reads the LED files again.
    Timer1->SetInterval(100);
    Timer1->OnTimer = [this](TObject*) { AtualizaTravas(); };
    TimerDataHora = new TTimer(this);
    TimerDataHora->SetName(QStringLiteral("TimerDataHora"));
    // Date and time are refreshed every second.
    TimerDataHora->SetInterval(1000);
    TimerDataHora->OnTimer = [this](TObject*) { AtualizaDataHora(); };

    // Creation: the font box, and the application's hints shown in the status bar.
    Formato.ListaFontes();
    // The previous OnHint is saved so it can be restored. The replacement only switches the status
    // bar in and out of its simple panel.
    if (Application) {
        dicaAnterior_ = Application->OnHint;
        Application->OnHint = [this](TObject* s) { dicaAplicacao(s); };
    }
    // An empty save name becomes the quoted placeholder "Sem Nome", which Imprimir passes to
    // Print. This handler never sets the bool, so it does not block closing.
    OnCloseQuery = [this](TObject*, bool&) {
        if (Application) Application->OnHint = dicaAnterior_;
        if (SaveDialog1->FileName.isEmpty()) SaveDialog1->FileName = QStringLiteral("\"Sem Nome\"");
    };
    // DoCreate runs after every control exists, so create handlers see the finished form.
    DoCreate();
}

TFormEditRich::~TFormEditRich() {
    // Restores the saved hint handler only when one was saved.
    if (Application && dicaAnterior_) Application->OnHint = dicaAnterior_;
}

// Builds the menu tree from Item records. Each record's alvo, when given, receives the created
// TMenuItem, so handlers and PeerCreated can reach the item later.
void TFormEditRich::montaMenus() {
    MainMenu1 = new TMainMenu(this);
    MainMenu1->SetName(QStringLiteral("MainMenu1"));
    struct Item {
        TMenuItem** alvo;
        const char *nome, *caption, *dica, *atalho;
        std::function<void()> acao;
    };
    // A null name leaves the item unnamed, a null hint becomes empty, and a null shortcut or
    // action leaves none. Separators ("-") pass a null target and are not stored.
    auto item = [this](TMenuItem* pai, const Item& i) {
        auto* mi = new TMenuItem(this);
        if (i.nome) mi->SetName(QString::fromLatin1(i.nome));
        mi->Caption = QString::fromUtf8(i.caption);
        mi->Hint = QString::fromUtf8(i.dica ? i.dica : "");
        if (i.atalho) mi->ShortCut = QKeySequence(QString::fromLatin1(i.atalho));
        if (i.acao) mi->OnClick = [acao = i.acao](TObject*) { acao(); };
        pai->Add(mi);
        if (i.alvo) *i.alvo = mi;
        return mi;
    };
    // Flips the check mark and sets the control's visibility to match. The two stay in step only
    // if they start in step, which the initial states below ensure.
    auto alterna = [this](TMenuItem* mi, TControl* c) {
        mi->Checked = !mi->Checked;
        c->SetVisible(mi->Checked);
    };
    TMenuItem* raiz = MainMenu1->Items();
    item(raiz, {&mi_Arquivo, "mi_Arquivo", "&Arquivo", nullptr, nullptr, nullptr});
    item(mi_Arquivo, {&mi_Novo, "mi_Novo", "&Novo", "Cria um novo documento", nullptr, [this] { Novo(); }});
    item(mi_Arquivo, {&mi_Abrir, "mi_Abrir", "A&brir...", "Abre de um documento existente (Importa)", nullptr,
                      [this] { Abrir(); }});
    item(mi_Arquivo, {&mi_SalvarComo, "mi_SalvarComo", "Salvar &Como...", "Salva como documento (exporta)", nullptr,
                      [this] { SalvarComo(); }});
    item(mi_Arquivo, {nullptr, nullptr, "-", nullptr, nullptr, nullptr});
    item(mi_Arquivo, {&mi_Config, "mi_Config", "Configurar Página", "Altera as configurações de layout de página",
                      nullptr, [this] { ConfiguraImpressora(); }});
    item(mi_Arquivo, {&mi_Print, "mi_Print", "&Imprimir", "Imprime o documento ativo", nullptr,
                      [this] { Imprimir(); }});
    item(mi_Arquivo, {nullptr, nullptr, "-", nullptr, nullptr, nullptr});
    item(mi_Arquivo, {&mi_Sair, "mi_Sair", "&Fechar", "Fechar a edição do campo", nullptr, [this] { Fechar(); }});

    item(raiz, {&mi_Editar, "mi_Editar", "&Editar", nullptr, nullptr, nullptr});
    item(mi_Editar, {&mi_Cut, "mi_Cut", "&Recortar", "Recorta a seleção e a coloca na Área de Transferência",
                     "Ctrl+X", [this] { oxDBRichEdit->CutToClipboard(); }});
    item(mi_Editar, {&mi_Copy, "mi_Copy", "&Copiar", "Copia a seleção e a coloca na Área de Transferência",
                     "Ctrl+C", [this] { oxDBRichEdit->CopyToClipboard(); }});
    item(mi_Editar, {&mi_Paste, "mi_Paste", "&Colar", "Insere o conteúdo da Área de Transferência", "Ctrl+V",
                     [this] { oxDBRichEdit->PasteFromClipboard(); }});
    item(mi_Editar, {&mi_Excluir, "mi_Excluir", "&Excluir", nullptr, nullptr, [this] {
                         if (!oxDBRichEdit->ReadOnly()) oxDBRichEdit->ClearSelection();
                     }});

    item(raiz, {&mi_Exibir, "mi_Exibir", "E&xibir", nullptr, nullptr, nullptr});
    item(mi_Exibir, {&mi_ToolBar, "mi_ToolBar", "Barra de &Ferramentas",
                     "Exibe ou oculta a barra de Ferramentas e Formatação", nullptr,
                     [this, alterna] { alterna(mi_ToolBar, Pn_BaseToolBar); }});
    item(mi_Exibir, {&mi_Status, "mi_Status", "&Barra de Status", "Exibe ou oculta a Barra de Status", nullptr,
                     [this, alterna] { alterna(mi_Status, StatusBar); }});
    // The status bar starts visible, so its item starts checked. The tool bar and ruler start
    // hidden, so their items start unchecked.
    mi_Status->Checked = true;
    item(mi_Exibir, {&mi_Regua, "mi_Regua", "&Régua", "Exibe ou oculta a Régua", nullptr,
                     [this, alterna] { alterna(mi_Regua, PaintBox1); }});

    item(raiz, {&mi_Formatar, "mi_Formatar", "&Formatar", nullptr, nullptr, nullptr});
    item(mi_Formatar, {&mi_Fonts, "mi_Fonts", "&Fontes", "Seleciona a Fonte e as Cores", "Ctrl+F",
                       [this] { Fontes(); }});
    item(mi_Formatar, {&mi_Mem, "mi_Mem", "&Maiúsculas && Minúsculas...", "Formata Maiúsculas & Minúsculas",
                       nullptr, nullptr});

    item(raiz, {&mi_Pesquisar, "mi_Pesquisar", "&Pesquisar", nullptr, nullptr, nullptr});
    item(mi_Pesquisar, {&mi_Find, "mi_Find", "&Localizar", "Localiza o texto especificado", "F3",
                        [this] { Localizar(); }});
    item(mi_Pesquisar, {&mi_Replace, "mi_Replace", "Al&terar", "Substitui o texto específico por outro texto",
                        "F4", [this] { Substituir(); }});

    // Cut, copy and paste are enabled or disabled each time Editar opens, rather than tracked on
    // every selection or clipboard change.
    MainMenu1->OnOpenItem = [this](TObject* s) {
        if (s == mi_Editar) AbreMenuEditar();
    };
    // While an item is highlighted, its hint shows as the simple text. A null item clears the text
    // and turns selecionandoMenu_ off, so dicaAplicacao returns the bar to its panels.
    MainMenu1->OnSelectItem = [this](TMenuItem* mi) {
        selecionandoMenu_ = mi != nullptr;
        StatusBar->SetSimpleText(mi ? mi->Hint : String());
        dicaAplicacao(this);
    };
}

void TFormEditRich::montaBarra() {
    Pn_BaseToolBar = new TPanel(this);
    Pn_BaseToolBar->SetName(QStringLiteral("Pn_BaseToolBar"));
    // The tool bar starts hidden to match mi_ToolBar's unchecked state. Formato places its format
    // controls on it before the file buttons.
    Pn_BaseToolBar->SetHeight(58);
    Pn_BaseToolBar->SetAlign(alTop);
    Pn_BaseToolBar->SetVisible(false);
    Pn_BaseToolBar->SetParent(this);
    Formato.Monta(this, Pn_BaseToolBar, 2, 32);
    struct Botao {
        TOxSpeedButton** alvo;
        const char *nome, *dica;
        std::function<void()> acao;
    };
    const Botao botoes[] = {
        {&Sb_New, "Sb_New", "Novo", [this] { Novo(); }},
        {&Sb_Open, "Sb_Open", "Abrir...", [this] { Abrir(); }},
        {&Sb_Save, "Sb_Save", "Salvar... |Salvar arquivo", nullptr},
        {&Sb_Print, "Sb_Print", "Imprimir...", [this] { Imprimir(); }},
        {&Sb_Config, "Sb_Config", "Configurar Impressão", [this] { ConfiguraImpressora(); }},
        {&Sb_Find, "Sb_Find", "Localizar", [this] { Localizar(); }},
        {&Sb_Replace, "Sb_Replace", "Substituir", [this] { Substituir(); }},
        {&Sb_Fonts, "Sb_Fonts", "Tipos de Fontes", [this] { Fontes(); }},
        {&Sb_Cut, "Sb_Cut", "Recortar", [this] { oxDBRichEdit->CutToClipboard(); }},
        {&Sb_Copy, "Sb_Copy", "Copiar", [this] { oxDBRichEdit->CopyToClipboard(); }},
        {&Sb_Paste, "Sb_Paste", "Colar", [this] { oxDBRichEdit->PasteFromClipboard(); }},
    };
    // Buttons run left to right from x = 2, each 26 px wide and 27 px apart, so the eleventh ends
    // at 2 + 10·27 + 26 = 298.
    int x = 2;
    for (const Botao& b : botoes) {
        auto* sb = new TOxSpeedButton(this);
        sb->SetName(QString::fromLatin1(b.nome));
        sb->SetHint(QString::fromUtf8(b.dica));
        // The caption is the hint up to its first '.', cut to three characters: "Abrir..." gives
        // "Abr" and "Tipos de Fontes" gives "Tip".
        sb->SetCaption(QString::fromUtf8(b.dica).section(QLatin1Char('.'), 0, 0).left(3));
        sb->SetShowHint(true);
        sb->SpeedButtonOptions.CanBeFocused = false;
        sb->SetBounds(x, 4, 26, 24);
        sb->SetParent(Pn_BaseToolBar);
        // The action is copied into the click closure. An entry with no action gets no OnClick.
        if (b.acao) sb->OnClick = [acao = b.acao](TObject*) { acao(); };
        x += 27;
        *b.alvo = sb;
    }
    Sb_Cut->SetEnabled(false);
}

void TFormEditRich::PeerCreated() {
    // Runs after the base class, so peerOrNull returns the new window. Each QShortcut is a child
    // of that window and is deleted with it.
    TForm::PeerCreated();
    for (TMenuItem* mi : {mi_Fonts, mi_Find, mi_Replace}) {
        auto* atalho = new QShortcut(mi->ShortCut, peerOrNull());
        // Each activation clicks the menu item through RunGuarded, so Fontes, Localizar and
        // Substituir run exactly as they do from the menu.
        QObject::connect(atalho, &QShortcut::activated, atalho, [mi] { RunGuarded(mi, [mi] { mi->Click(); }); });
    }
}

void TFormEditRich::dicaAplicacao(TObject*) {
    // The sender is ignored. Simple-panel mode follows selecionandoMenu_, which only the menu's
    // OnSelectItem changes.
    StatusBar->SetSimplePanel(selecionandoMenu_);
}

// ---------------------------------------------------------------- file, print, font

void TFormEditRich::Fechar() {
    // Nothing is asked when the edit is unmodified. Cancel only skips saving, and the window still
    // closes.
    if (oxDBRichEdit->Modified()) {
        if (MessageDlg(QStringLiteral("Deseja Salvar as Alterações???"), mtConfirmation, mbOK | mbCancel, 0) == mrOk) {
            data::TField* campo = oxDBRichEdit->Field();
            data::TDataSet* ds = campo ? campo->DataSet() : nullptr;
            if (ds && ds->Active()) {
                // A browsing dataset is saved too: edit mode would reload the field,
                // so the content is taken first and written to the field itself.
                if (ds->State() == data::dsBrowse) {
                    const QByteArray conteudo = oxDBRichEdit->SaveToBytes();
                    const String texto = oxDBRichEdit->Text();
                    ds->Edit();
                    // Blob fields receive the edit's saved bytes, which keep the formatting. Other
                    // fields receive the plain text.
                    if (campo->IsBlob()) static_cast<data::TBlobField*>(campo)->SetAsBytes(conteudo);
                    else campo->SetAsString(texto);
                }
                // After Post the dataset goes back into edit mode, so the field stays editable if
                // the window is shown again.
                ds->Post();
                ds->Edit();
            }
            // Modified is cleared even when no active dataset received the content, so the next
            // Fechar does not ask again.
            oxDBRichEdit->SetModified(false);
        }
    }
    Close();
}

void TFormEditRich::Novo() {
    // The cleared text is marked modified so Fechar offers to save the empty content. Clearing the
    // save name means the next Salvar Como suggests no file.
    oxDBRichEdit->Clear();
    oxDBRichEdit->SetModified(true);
    SaveDialog1->FileName.clear();
}

void TFormEditRich::Abrir() {
    if (!OpenDialog1->Execute()) return;
    // A loaded file counts as a change to the field. The save dialog takes the same name, so
    // Salvar Como proposes it.
    oxDBRichEdit->LoadFromFile(OpenDialog1->FileName);
    oxDBRichEdit->SetModified(true);
    // Every open is appended, duplicates included.
    HistoricoArquivos << OpenDialog1->FileName;
    SetCaption(QFileInfo(OpenDialog1->FileName).fileName() + QStringLiteral(" ---> "));
    SaveDialog1->FileName = OpenDialog1->FileName;
}

void TFormEditRich::SalvarComo() {
    if (!SaveDialog1->Execute()) return;
    // Modified is left as it is: writing a file does not save the field.
    oxDBRichEdit->SaveToFile(SaveDialog1->FileName);
    SetCaption(QFileInfo(SaveDialog1->FileName).fileName() + QStringLiteral(" ---->"));
}

void TFormEditRich::Imprimir() { oxDBRichEdit->Print(SaveDialog1->FileName); }

void TFormEditRich::ConfiguraImpressora() { PrinterSetupDialog1->Execute(); }

void TFormEditRich::Fontes() {
    // The selection's attributes fill the dialog first, so it opens on the current font. They
    // change only when the dialog returns true.
    oxDBRichEdit->SelAttributes().AssignTo(*FontDialog1->Font());
    if (FontDialog1->Execute()) oxDBRichEdit->SelAttributes().Assign(*FontDialog1->Font());
}

// ---------------------------------------------------------------- find and replace

void TFormEditRich::Localizar() { FindDialog1->Execute(); }

void TFormEditRich::Substituir() { ReplaceDialog1->Execute(); }

// With no selection it searches from the cursor to the end. With a selection equal to the search
// text (ignoring case) it searches from the selection's end. With any other selection it searches
// only inside that selection. Trace on "abc abc" for "abc": the first search selects 0..3, the
// next starts at 3 and selects 4..7, and the third finds nothing, so the cursor collapses to 4.
void TFormEditRich::AchaTexto(TFindDialog* Dialogo) {
    const String procura = Dialogo->FindText();
    ToxDBRichEdit* e = oxDBRichEdit;
    const int ini = e->SelStart(), tam = e->SelLength();
    int inicio = ini, comprimento = tam;
    if (tam == 0) {
        // Nothing selected: from the cursor to the end of the text.
        comprimento = -1;
    } else if (e->SelText().compare(procura, Qt::CaseInsensitive) == 0) {
        // The occurrence found last: the next one lies after it.
        inicio = ini + tam;
        comprimento = -1;
    }
    // A negative result means no match.
    const int achado = e->FindText(procura, inicio, comprimento, 0);
    QTextCursor c = e->Cursor();
    if (achado >= 0) {
        c.setPosition(achado);
        // The new selection spans the length of the search text from the match.
        c.setPosition(achado + static_cast<int>(procura.size()), QTextCursor::KeepAnchor);
    } else {
        // On no match the selection collapses to its start, leaving SelLength at 0, which
        // TrocaTexto reads as the end of the document.
        c.setPosition(c.selectionStart());
    }
    e->SetCursor(c);
}

void TFormEditRich::TrocaTexto() {
    ToxDBRichEdit* e = oxDBRichEdit;
    const String procura = ReplaceDialog1->FindText();
    // An empty search text does nothing.
    if (procura.isEmpty()) return;
    // The link goes into edit mode as typing would; a dataset that cannot change stays as it is.
    e->BeforePaste();
    for (;;) {
        // Here the selection must equal the search text exactly, case included. Otherwise
        // AchaTexto first selects the next match.
        if (e->SelText() != procura) AchaTexto(ReplaceDialog1);
        // An empty selection after the search means there are no more matches.
        if (e->SelLength() == 0) {
            MessageDlg(QStringLiteral(" O Edit Terminou de Pesquisar o Documento"), mtInformation, mbOK, 0);
            return;
        }
        // The read-only check comes after the search, so a read-only edit still has its selection
        // moved but nothing is replaced.
        if (e->ReadOnly()) return;
        // The cursor ends after the inserted text, so the next search starts beyond it.
        e->SetSelText(ReplaceDialog1->ReplaceText());
        // Without frReplaceAll, each click replaces one match. Trace on "a b a", replacing "a"
        // with "x": 0..1 becomes "x", the search from 1 finds 4, and the next search finds none
        // and shows the message.
        if (!(ReplaceDialog1->Options & frReplaceAll)) return;
    }
}

void TFormEditRich::AbreMenuEditar() {
    const bool selecao = oxDBRichEdit->SelLength() > 0;
    mi_Cut->Enabled = selecao;
    mi_Copy->Enabled = selecao;
    // Only plain clipboard text counts, so a clipboard holding only an image leaves Colar
    // disabled.
    mi_Paste->Enabled = !QApplication::clipboard()->text().isEmpty();
}

// ---------------------------------------------------------------- status bar and ruler

void TFormEditRich::AtualizaTravas() {
    // A panel is blank when the key is off or no light can be read.
    StatusBar->SetPanelText(3, TravaLigada("capslock") ? QStringLiteral("CAP") : String());
    StatusBar->SetPanelText(4, TravaLigada("numlock") ? QStringLiteral("NUM") : String());
}

void TFormEditRich::AtualizaDataHora() {
    // One reading of the clock feeds both panels, so date and time come from the same instant.
    const rtl::TDateTime agora = rtl::Clock().Now();
    StatusBar->SetPanelText(2, rtl::FormatDateTime(QStringLiteral("dd/mm/yy"), agora));
    StatusBar->SetPanelText(1, rtl::FormatDateTime(QStringLiteral("hh:nn"), agora));
}

void TFormEditRich::DesenhaRegua(QPainter& p, int PixelsPorPolegada) {
    // The ruler is drawn on the paint box's current size, filled with its colour.
    const int largura = PaintBox1->Width(), altura = PaintBox1->Height();
    p.fillRect(0, 0, largura, altura, ColorToQColor(PaintBox1->Color()));
    p.setPen(Qt::black);
    // The frame uses width − 1 and height − 1 so its right and bottom edges fall inside the box.
    p.drawRect(0, 0, largura - 1, altura - 1);
    // The tick step is PixelsPorPolegada / 19, never below 1: at 96 DPI, passo = 5 px.
    const int passo = std::max(1, PixelsPorPolegada / 19);
    for (int i = 0; i * passo < largura; ++i) {
        const int x = i * passo;
        // Tick lengths are 8 px, 12 px on every fourth tick, and 16 px on every eighth, including
        // tick 0.
        const int fim = 4 * (2 + (i % 4 == 0 ? 1 : 0) + (i % 8 == 0 ? 1 : 0));
        p.drawLine(x, 1, x, fim);
        // Every eighth tick after the first carries i / 8, so at 96 DPI the label "1" sits by x =
        // 40.
        if (i > 0 && i % 8 == 0) {
            const QFontMetrics fm(p.font());
            // Top of the number 8 pixels above the tick's end.
            p.drawText(x + 3, fim - 8 + fm.ascent(), QString::number(i / 8));
        }
    }
}

// ---------------------------------------------------------------- opening

void ExibeEditorRich(classes::TComponent* Owner, data::TDataSource* Fonte, data::TField* Campo) {
    // A form of this class that is already open is reused. Only when none exists is a new one
    // created, owned by Owner, and a reused form keeps its first owner.
    auto* f = dynamic_cast<TFormEditRich*>(ProcuraFormClasse(TFormEditRich::StaticClassInfo()));
    if (!f) f = new TFormEditRich(Owner);
    String titulo;
    data::TDataSet* ds = Fonte ? Fonte->DataSet() : nullptr;
    // The Titulo property is read by name. With no dataset or no such property the title is empty,
    // and the caption becomes " - " followed by the field's label.
    if (!ds || !GetPropString(ds, QStringLiteral("Titulo"), titulo)) titulo.clear();
    f->oxDBRichEdit->SetDataSource(Fonte);
    // The edit is re-bound to the new source and field. A null field gives an empty field name.
    f->oxDBRichEdit->SetDataField(Campo ? Campo->FieldName() : String());
    f->SetCaption(titulo + QStringLiteral(" - ") + (Campo ? Campo->DisplayLabel() : String()));
    // A dataset that cannot be changed is shown as it is.
    if (ds && ds->State() == data::dsBrowse && ds->CanModify()) ds->Edit();
    if (auto* dono = dynamic_cast<TCustomForm*>(Owner)) {
        QWidget* w = f->Handle();
        QWidget* janelaDono = dono->Handle();
        // The window is re-parented to the owner form's window with the Window flag, so it stays a
        // top-level window tied to its owner rather than becoming a child widget. The check skips
        // the work when a reused form already sits there.
        if (w->parentWidget() != janelaDono) w->setParent(janelaDono, w->windowFlags() | Qt::Window);
    }
    f->Show();
}
