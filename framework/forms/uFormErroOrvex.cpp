/*
 * Builds and runs the dialog for errors, alerts, notices and confirmations, and installs it as the
 * error service at the end. With NumeroErro set, FormShow fetches a record through Rs_Erro, and
 * the record's type letter picks the icon, caption and buttons. With NumeroErro at zero, Mensagem
 * is split into message and solution and shown as an error. Each text sits in a borderless memo on
 * its own panel: empty texts hide their panel and shrink the form, and the others resize it to
 * their wrapped lines. A collapsible details panel lists values gathered at show time, and the
 * same texts form a report that can be copied or saved as an archive.
 */
#include "uFormErroOrvex.h"

#include "ArquivoZip.h"
#include "FiltroTeclas.h"
#include "uFormMessageDlg.h"
#include "framework/services/cOxConfig.h"
#include "ui/MsgCtrls.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextLayout>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace ui;
using rtl::String;
using rtl::Variant;

namespace {

const QString kServidor = QStringLiteral("SrvOx2000.DM_Orvex2000_Server");
const QString kErroNaoEncontrado = QStringLiteral("Erro não encontrado!");
const QString kDetalhesTecnicos = QStringLiteral("&Detalhes técnicos");
const QString kHifens = QStringLiteral("---------------------------");
// Joins the items in MontaDetalhes and splits them again for the memo and the report. Because of
// the leading blank, a hyphen with no blank before it stays inside its value.
const QString kSeparadorItens = QStringLiteral(" -");
// Each text panel's starting height, and the amount visibilidadePaineis removes for each hidden
// panel.
constexpr int kAlturaPainel = 58;
// Applied to Mm_Erro's font at the end of FormShow.
constexpr TColor kCorMensagem = 0xAA3300;

// One kind of record: its icon (system icon of the message box), name and buttons.
struct Tipo {
    QChar letra;
    int icone;  // 0 warning, 1 error, 2 information, 3 question
    const char* nome;
    // These say which of Bt_Ok, Bt_Arquivo and the Sim/Não pair aplicaTipo shows.
    bool ok, arquivo, simNao;
};
// Only A, I, E and C are known. Any other letter leaves the dialog as built: error icon, "Erro"
// label, OK and save buttons.
const Tipo kTipos[] = {
    {QLatin1Char('A'), 0, "Alerta", true, false, false},
    {QLatin1Char('I'), 2, "Informação", true, false, false},
    {QLatin1Char('E'), 1, "Erro", true, true, false},
    {QLatin1Char('C'), 3, "Confirmação", false, false, true},
};

// Compares only the first character, so "Erro" resolves as E. An empty string gives null.
const Tipo* TipoDe(const String& letra) {
    if (letra.isEmpty()) return nullptr;
    for (const Tipo& t : kTipos)
        if (t.letra == letra[0]) return &t;
    return nullptr;
}

// Read-only, borderless memo whose text keeps its colour while its panel is disabled.
class TMemoErro : public ToxMemo {
public:
    using ToxMemo::ToxMemo;
    TColor Fundo = clWhite;

protected:
    // Runs on every peer update, so frame, scroll bars, palette and font are applied again. Base
    // and Text are set alike in the Active, Inactive and Disabled groups.
    void UpdatePeer() override {
        ToxMemo::UpdatePeer();
        auto* e = qobject_cast<QPlainTextEdit*>(peerOrNull());
        if (!e) return;
        e->setFrameShape(QFrame::NoFrame);
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QPalette pal = e->palette();
        for (auto grupo : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            pal.setColor(grupo, QPalette::Base, ColorToQColor(Fundo));
            pal.setColor(grupo, QPalette::Text, ColorToQColor(Font()->Color));
        }
        e->setPalette(pal);
        e->setFont(Font()->ToQFont());
    }
};

// A caption's "&" marks the next letter, which is drawn underlined, as the
// Alt key that reaches it.
class TLabelAtalho : public ToxLabel {
public:
    using ToxLabel::ToxLabel;

protected:
    // "&Detalhes técnicos" becomes "<u>D</u>etalhes técnicos", and "A&&B" becomes "A&amp;B". A
    // lone trailing '&' is escaped as literal text.
    void UpdatePeer() override {
        ToxLabel::UpdatePeer();
        auto* l = qobject_cast<QLabel*>(peerOrNull());
        if (!l) return;
        String html;
        const String c = Caption();
        for (int i = 0; i < c.size(); ++i) {
            if (c[i] == QLatin1Char('&') && i + 1 < c.size()) {
                ++i;
                html += c[i] == QLatin1Char('&') ? QStringLiteral("&amp;")
                                                 : QStringLiteral("<u>") + String(c[i]).toHtmlEscaped() + QStringLiteral("</u>");
            } else {
                html += String(c[i]).toHtmlEscaped();
            }
        }
        l->setTextFormat(Qt::RichText);
        l->setText(html);
    }
};

// Side-aligned panels take the size as their width, and top or bottom ones as their height. The
// parent is set first and the alignment last.
ToxPanel* Painel(TFormErroOrvex* f, TWinControl* pai, const char* nome, TAlign align, int tamanho,
                 TColor cor = clWhite) {
    auto* p = new ToxPanel(f);
    p->SetName(QString::fromLatin1(nome));
    p->SetParent(pai);
    p->BevelOuter = bvNone;
    p->SetCaption(String());
    p->SetColor(cor);
    if (align == alLeft || align == alRight)
        p->SetWidth(tamanho);
    else
        p->SetHeight(tamanho);
    p->SetAlign(align);
    return p;
}

TMemoErro* Memo(TFormErroOrvex* f, TWinControl* pai, const char* nome, const char* fonte, int altura,
                TFontStyles estilo = 0) {
    // Each memo is read-only, uses its own font and fills its panel.
    auto* m = new TMemoErro(f);
    m->SetName(QString::fromLatin1(nome));
    m->SetParent(pai);
    m->ReadOnly = true;
    m->SetParentFont(false);
    m->Font()->SetName(QString::fromLatin1(fonte));
    m->Font()->SetHeight(-altura);
    m->Font()->SetStyle(estilo);
    m->SetAlign(alClient);
    return m;
}

TImage* Imagem(TFormErroOrvex* f, TWinControl* pai, const char* nome, int x, int y, int lado, const QImage& figura) {
    auto* i = new TImage(f);
    i->SetName(QString::fromLatin1(nome));
    i->SetParent(pai);
    i->SetBounds(x, y, lado, lado);
    i->SetTransparent(true);
    TBitmap b;
    b.Image = figura;
    i->SetPicture(&b);
    return i;
}

// The details link's arrows: down to expand, up to collapse.
QImage Seta(bool paraBaixo) {
    // A 24 px transparent square holding a circle and a chevron. The down arrow's middle point
    // lies lower (y 15) than its ends (y 10).
    QImage img(24, 24, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 51, 170), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2, 2, 20, 20));
    const QPointF baixo[] = {{7, 10}, {12, 15}, {17, 10}};
    const QPointF cima[] = {{7, 14}, {12, 9}, {17, 14}};
    p.drawPolyline(paraBaixo ? baixo : cima, 3);
    return img;
}

TOxBitBtn* Botao(TFormErroOrvex* f, TWinControl* pai, const char* nome, const char* caption, int x, int largura) {
    auto* b = new TOxBitBtn(f);
    b->SetName(QString::fromLatin1(nome));
    b->SetParent(pai);
    b->SetCaption(QString::fromUtf8(caption));
    // Top 9 and height 25 leave 8 px below the button inside the 42 px button panel.
    b->SetBounds(x, 9, largura, 25);
    return b;
}

// Leading and trailing characters up to the blank and the character 255 go.
String Apara(const String& t) {
    // "\t texto \r\n" gives "texto". Characters inside the text are kept.
    auto fora = [](QChar c) { return c.unicode() <= 32 || c.unicode() == 255; };
    int i = 0, f = static_cast<int>(t.size());
    while (i < f && fora(t[i])) ++i;
    while (f > i && fora(t[f - 1])) --f;
    return t.mid(i, f - i);
}

// Each carriage return (with or without its line feed) starts a memo line.
String LinhasDoMemo(const String& t) {
    // CRLF is replaced first so it becomes one line break, not two: "a\r\nb\rc" gives "a\nb\nc".
    String r = t;
    r.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    r.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return r;
}

// The lines the memo shows: its text wrapped at its width on its font.
int LinhasVisiveis(TCustomMemo* memo) {
    const String texto = memo->Text();
    // Empty text counts as 0 lines. Every other paragraph counts at least 1, so "a\n\nb" counts 3.
    if (texto.isEmpty()) return 0;
    const QFont fonte = memo->Font()->ToQFont();
    // The edit's document margin on each side.
    const qreal largura = std::max(1, memo->Width() - 8);
    int linhas = 0;
    for (const QString& paragrafo : texto.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragrafo, fonte);
        QTextOption opcao;
        opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opcao);
        layout.beginLayout();
        int n = 0;
        // Lines are created until the layout runs out of text, each at the memo's width less 8.
        // Text breaks at word boundaries, or anywhere when a word is wider than the line.
        while (true) {
            QTextLine linha = layout.createLine();
            if (!linha.isValid()) break;
            linha.setLineWidth(largura);
            ++n;
        }
        layout.endLayout();
        linhas += std::max(n, 1);
    }
    return linhas;
}

int AlturaMensagem(int linhas) {
    static const int alturas[] = {46, 60, 80, 100, 125, 145, 160, 180, 200, 220,
                                  240, 260, 290, 300, 320, 345, 370, 390, 400};
    // 1 line gives 46 px and 5 lines give 125 px. 0 lines, or more than 19, give 410.
    return linhas >= 1 && linhas <= 19 ? alturas[linhas - 1] : 410;
}

String ExpandeCaminho(const String& caminho) {
    if (caminho.isEmpty()) return caminho;
    // A relative path is resolved against the current directory and cleaned. A trailing '/' or
    // '\\' in the input comes back as '/'. An empty path stays empty.
    String r = QDir::cleanPath(QDir::current().absoluteFilePath(caminho));
    if ((caminho.endsWith(QLatin1Char('/')) || caminho.endsWith(QLatin1Char('\\'))) && !r.endsWith(QLatin1Char('/')))
        r += QLatin1Char('/');
    return r;
}

// A new file of ours: never an existing one and never through a link, which
// another user may have planted in a shared folder. -1 with errno otherwise.
int CriaExclusivo(const String& caminho) {
    // Mode 0600 gives read and write to the owner only. O_CLOEXEC keeps the descriptor out of
    // child processes.
    return ::open(QFile::encodeName(caminho).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

[[noreturn]] void FalhaGravacao(const String& caminho) {
    throw rtl::EInOutError(QStringLiteral("Não foi possível gravar ") + caminho);
}

// base, else base + " (n)" for the first n whose archive does not exist yet;
// the archive is created empty here, so that the name is ours.
String NomeArquivoLivre(const String& base) {
    const QString ext = QStringLiteral(".rar");
    for (int n = 0;; ++n) {
        // With base "app_srv_12", the names tried are app_srv_12.rar, then "app_srv_12 (1).rar",
        // and so on. Any error other than EEXIST throws.
        const String nome = n == 0 ? base : base + QStringLiteral(" (%1)").arg(n);
        const int fd = CriaExclusivo(nome + ext);
        if (fd >= 0) {
            ::close(fd);
            // Returned without the extension. The empty file stays in place, and the caller opens
            // the archive on that name.
            return nome;
        }
        if (errno != EEXIST) FalhaGravacao(nome + ext);
    }
}

// Writes the text as the file's new content: what stood there goes (a link
// itself, not what it points to) and a new file is created exclusively.
void GravaNovo(const String& caminho, const QByteArray& texto) {
    const QByteArray nome = QFile::encodeName(caminho);
    int fd = CriaExclusivo(caminho);
    // An existing entry is unlinked once and creation is retried. If the retry fails, for instance
    // because the name was created again in between, the call throws.
    if (fd < 0 && errno == EEXIST && ::unlink(nome.constData()) == 0) fd = CriaExclusivo(caminho);
    if (fd < 0) FalhaGravacao(caminho);
    QFile f;
    // The write must store every byte and flush. Once opened, QFile owns the descriptor and closes
    // it.
    const bool gravou = f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) && f.write(texto) == texto.size() &&
                        f.flush();
    // If QFile could not open the descriptor, it is closed here so it does not leak.
    if (!f.isOpen()) ::close(fd);
    if (!gravou) FalhaGravacao(caminho);
}

// Wraps the leading value of a server call as a byte-typed Variant.
Variant OpByte(int op) { return Variant::Typed(rtl::varByte, op); }

// A left-button release inside a widget runs the action: panels, images and
// labels have no click of their own.
class CliqueSimples : public QObject {
public:
    // The filter object is a child of its target and is deleted with it. It also gives the target
    // a pointing-hand cursor.
    CliqueSimples(QWidget* alvo, std::function<void()> acao) : QObject(alvo), acao_(std::move(acao)) {
        alvo->installEventFilter(this);
        alvo->setCursor(Qt::PointingHandCursor);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::MouseButtonRelease) return false;
        auto* m = static_cast<QMouseEvent*>(e);
        auto* w = static_cast<QWidget*>(o);
        // A release outside the widget, after dragging off it, is ignored. When the action runs,
        // the event is consumed.
        if (m->button() != Qt::LeftButton || !w->rect().contains(m->position().toPoint())) return false;
        acao_();
        return true;
    }

private:
    std::function<void()> acao_;
};

}  // namespace

String NomeTipo(const String& Letra) {
    // Requires exactly one character: "E" gives "Erro", while "EE" or an unknown letter gives an
    // empty string.
    if (Letra.size() != 1) return String();
    const Tipo* t = TipoDe(Letra);
    return t ? QString::fromUtf8(t->nome) : String();
}

// ---------------------------------------------------------------- building

TFormErroOrvex::TFormErroOrvex(classes::TComponent* AOwner) : TForm(AOwner) {
    SetName(QStringLiteral("FormErroOrvex"));
    KeyPreview = true;
    Position = poScreenCenter;
    Font()->SetName(QStringLiteral("Tahoma"));
    Font()->SetHeight(-11);
    SetColor(clBtnFace);
    SetCaption(QStringLiteral("Erro"));
    SetBounds(0, 0, 498, 346);

    // Bottom-aligned panels take their place in the order made: the details
    // under the buttons.
    Pn_SeparadorSuperior = Painel(this, this, "Pn_SeparadorSuperior", alTop, 8);
    Pn_Detalhes = Painel(this, this, "Pn_Detalhes", alBottom, kAlturaPainel, clBtnFace);
    Pn_Botoes = Painel(this, this, "Pn_Botoes", alBottom, 42, clBtnFace);
    // A 50 px left column for the icon.
    Pn_Principal = Painel(this, this, "Pn_Principal", alLeft, 50);
    Pn_Geral = Painel(this, this, "Pn_Geral", alClient, 0);
    // The text memos are disabled with their panel, so they take no focus or input. TMemoErro
    // keeps their colours.
    Pn_Geral->SetEnabled(false);

    // The four icons sit at the same spot and only one is visible. aplicaTipo chooses which.
    const QImage icones[] = {IconeDoTipo(0), IconeDoTipo(1), IconeDoTipo(2), IconeDoTipo(3)};
    Im_Principal = Imagem(this, Pn_Principal, "Im_Principal", 9, 8, 32, icones[1]);
    Im_Atencao = Imagem(this, Pn_Principal, "Im_Atencao", 9, 8, 32, icones[0]);
    Im_Informacao = Imagem(this, Pn_Principal, "Im_Informacao", 9, 8, 32, icones[2]);
    Im_Pergunta = Imagem(this, Pn_Principal, "Im_Pergunta", 9, 8, 32, icones[3]);
    Im_Atencao->SetVisible(false);
    Im_Informacao->SetVisible(false);
    Im_Pergunta->SetVisible(false);
    Lb_Tipo = new ToxLabel(this);
    Lb_Tipo->SetName(QStringLiteral("Lb_Tipo"));
    Lb_Tipo->SetParent(Pn_Principal);
    Lb_Tipo->SetParentFont(false);
    Lb_Tipo->Font()->SetHeight(-13);
    Lb_Tipo->SetBounds(60, 8, 40, 16);  // outside the panel's visible area
    Lb_Tipo->SetCaption(QStringLiteral("Erro"));

    // Top-aligned panels stack in creation order: message, cause, solution, additional
    // information.
    Pn_Erro = Painel(this, Pn_Geral, "Pn_Erro", alTop, kAlturaPainel);
    Pn_Causa = Painel(this, Pn_Geral, "Pn_Causa", alTop, kAlturaPainel);
    Pn_Solucao = Painel(this, Pn_Geral, "Pn_Solucao", alTop, kAlturaPainel);
    Pn_InformacaoAdicional = Painel(this, Pn_Geral, "Pn_InformacaoAdicional", alTop, kAlturaPainel);
    Mm_Erro = Memo(this, Pn_Erro, "Mm_Erro", "Segoe UI", 16);
    Mm_Causa = Memo(this, Pn_Causa, "Mm_Causa", "Segoe UI", 12);
    Mm_Solucao = Memo(this, Pn_Solucao, "Mm_Solucao", "Segoe UI", 12);
    Mm_InformacaoAdicional = Memo(this, Pn_InformacaoAdicional, "Mm_InformacaoAdicional", "Segoe UI", 12, fsItalic);

    Pn_DetalhesAjuReport = Painel(this, Pn_Botoes, "Pn_DetalhesAjuReport", alLeft, 230, clBtnFace);
    Pn_LinkDetalhes = new ToxPanel(this);
    Pn_LinkDetalhes->SetName(QStringLiteral("Pn_LinkDetalhes"));
    Pn_LinkDetalhes->SetParent(Pn_DetalhesAjuReport);
    Pn_LinkDetalhes->BevelOuter = bvNone;
    Pn_LinkDetalhes->SetCaption(String());
    Pn_LinkDetalhes->SetColor(clBtnFace);
    Pn_LinkDetalhes->SetBounds(4, 9, 124, 25);
    Pn_LinkDetalhes->SetHint(QStringLiteral("Detalhes técnicos~Apresenta as informações técnicas sobre a mensagem exibida."));
    Pn_LinkDetalhes->SetShowHint(true);
    Im_Expande = Imagem(this, Pn_LinkDetalhes, "Im_Expande", 0, 0, 24, Seta(true));
    Im_Recolhe = Imagem(this, Pn_LinkDetalhes, "Im_Recolhe", 0, 0, 24, Seta(false));
    Im_Recolhe->SetVisible(false);
    Lb_Detalhes = new TLabelAtalho(this);
    Lb_Detalhes->SetName(QStringLiteral("Lb_Detalhes"));
    Lb_Detalhes->SetParent(Pn_LinkDetalhes);
    Lb_Detalhes->SetBounds(28, 5, 94, 14);
    Lb_Detalhes->SetCaption(kDetalhesTecnicos);
    // The link grows when the installed font draws its text wider than the resource's.
    Pn_LinkDetalhes->SetWidth(std::max(124, Lb_Detalhes->Left() + Lb_Detalhes->Width() + 2));
    // One handler serves the panel, both arrows and the label, so a click on any part of the link
    // toggles the details.
    const auto clique = [this](TObject* s) { Pn_LinkDetalhesClick(s); };
    Pn_LinkDetalhes->OnClick = clique;
    Im_Expande->OnClick = clique;
    Im_Recolhe->OnClick = clique;
    Lb_Detalhes->OnClick = clique;

    // Placed 4 px right of the link. The panel is then sized to end 4 px after this button.
    Bt_Arquivo = Botao(this, Pn_DetalhesAjuReport, "Bt_Arquivo", "&Salvar erro",
                       Pn_LinkDetalhes->Left() + Pn_LinkDetalhes->Width() + 4, 92);
    Bt_Arquivo->SetHint(QStringLiteral(
        "Salvar erro~Salva as informações de texto: mensagem, causa, solução, informações adicionais e detalhes do "
        "erro. Além disso armazena uma imagem da tela do erro quando o Eureka está ativado."));
    Bt_Arquivo->SetShowHint(true);
    Pn_DetalhesAjuReport->SetWidth(Bt_Arquivo->Left() + Bt_Arquivo->Width() + 4);

    Pn_SimOkNao = Painel(this, Pn_Botoes, "Pn_SimOkNao", alRight, 160, clBtnFace);
    Bt_Sim = Botao(this, Pn_SimOkNao, "Bt_Sim", "&Sim", 4, 75);
    Bt_Nao = Botao(this, Pn_SimOkNao, "Bt_Nao", "&Não", 81, 75);
    // OK shares Não's spot (x 81). Each type in kTipos shows OK or the Sim/Não pair, never both.
    Bt_Ok = Botao(this, Pn_SimOkNao, "Bt_Ok", "&OK", 81, 75);
    Bt_Sim->SetVisible(false);
    Bt_Nao->SetVisible(false);
    Bt_Sim->OnClick = [this](TObject* s) { Bt_SimClick(s); };
    Bt_Nao->OnClick = [this](TObject* s) { Bt_NaoClick(s); };
    Bt_Ok->OnClick = [this](TObject* s) { Bt_OkClick(s); };
    Bt_Arquivo->OnClick = [this](TObject* s) { Bt_ArquivoClick(s); };

    // Fundo gives the details memo the button-face background, and no word wrap keeps each item on
    // one line.
    auto* detalhes = Memo(this, Pn_Detalhes, "Mm_Detalhes", "Tahoma", 11);
    detalhes->Fundo = clBtnFace;
    Mm_Detalhes = detalhes;
    Mm_Detalhes->SetColor(clBtnFace);
    Mm_Detalhes->WordWrap = false;
    // No caret in the details: hidden on entry and after every key.
    Mm_Detalhes->OnEnter = [this](TObject*) { PostFormMessage(this, WM_ESCONDECURSOR, 0, 0); };
    Mm_Detalhes->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState Shift) {
        // Ctrl+A selects the whole details text in the peer and consumes the key.
        if (Key == 'A' && (Shift & ssCtrl)) {
            if (auto* e = qobject_cast<QPlainTextEdit*>(Mm_Detalhes->Handle())) e->selectAll();
            Key = 0;
        }
        PostFormMessage(this, WM_ESCONDECURSOR, 0, 0);
    };
    // The posted-message handler is registered globally, so it filters on this form and on the
    // message code. Setting the caret width to 0 is posted so it happens after the edit has
    // handled the focus change or key.
    tratadorMensagens_ = AddPostedMessageHandler([this](TCustomForm* alvo, const TPostedMessage& m) {
        if (alvo != this || m.Msg != WM_ESCONDECURSOR || !Mm_Detalhes->HandleAllocated()) return;
        if (auto* e = qobject_cast<QPlainTextEdit*>(Mm_Detalhes->Handle())) e->setCursorWidth(0);
    });

    Rs_Erro = new TOxRemoteServer(this);
    Rs_Erro->SetName(QStringLiteral("Rs_Erro"));
    Rs_Erro->ServerName = kServidor;

    // FormCreate, run by DoCreate below, reads the project name. Realign first gives the panels
    // their laid-out sizes.
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    Realign();
    DoCreate();
}

TFormErroOrvex::~TFormErroOrvex() {
    // The message handler is removed first so no posted message reaches a form being destroyed.
    // Errors while disconnecting are dropped.
    RemovePostedMessageHandler(tratadorMensagens_);
    if (Rs_Erro->Connected()) {
        try {
            Rs_Erro->SetConnected(false);
        } catch (...) {
            // The session may already be gone.
        }
    }
}

QWidget* TFormErroOrvex::CreatePeer(QWidget* parentWidget) {
    QWidget* w = TForm::CreatePeer(parentWidget);
    // Single border, only the system menu among the border icons.
    w->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                      Qt::WindowCloseButtonHint);
    // Key events go through this filter. Only key-down events reach teclaJanela, and its answer
    // tells the filter whether the key was taken.
    new forms::FiltroTeclas(w, this, [this](forms::TEventoTecla evento, int& tecla, TShiftState shift) {
        return evento == forms::TEventoTecla::Desce && teclaJanela(tecla, shift);
    });
    return w;
}

void TFormErroOrvex::PeerCreated() {
    TForm::PeerCreated();
    // Needs the peers, because Handle is read. Each part of the details link gets a release filter
    // that runs its Click inside RunGuarded.
    for (TControl* c : {static_cast<TControl*>(Pn_LinkDetalhes), static_cast<TControl*>(Im_Expande),
                        static_cast<TControl*>(Im_Recolhe), static_cast<TControl*>(Lb_Detalhes)})
        new CliqueSimples(c->Handle(), [this, c] { RunGuarded(this, [&] { c->Click(); }); });
}

bool TFormErroOrvex::teclaJanela(int& Tecla, TShiftState Shift) {
    // Ctrl+C from whichever control has the focus.
    if (Tecla == 'C' && (Shift & ssCtrl) && QApplication::focusWidget()) {
        // Copies the whole report, not a selection, even when the focus is in the details memo.
        CopiaRelatorio();
        return true;
    }
    // Alt+D toggles the details and recomputes the heights, the same as a click on the link.
    if (Tecla == 'D' && Shift == ssAlt) {
        AlternaDetalhes();
        AjustaAlturas();
        return true;
    }
    if (Tecla == VK_ESCAPE) {
        // Escape closes. FormClose then decides Resultado.
        Close();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- server

Variant TFormErroOrvex::chama(const std::vector<Variant>& Valores) { return ChamaServidor(Rs_Erro, Valores); }

void TFormErroOrvex::GetMensagemErro(int Numero, String& Texto) {
    const Variant r = chama({OpByte(63), Variant(Numero)});
    // Slot 4 is the same slot FormShow displays as the message.
    Texto = rtl::VarToStr(r[4]);
    if (Texto.contains(kErroNaoEncontrado)) {
        UltimoErro = 0;
        UltimoErroParametros = Variant();
    }
}

void TFormErroOrvex::GetMensagemErroParam(int Numero, const Variant& Params, String& Texto) {
    const Variant r = chama({OpByte(63), Variant(Numero)});
    // Parameters are substituted before the not-found check, so the check runs on the final text.
    SubstituiParametros(rtl::VarToStr(r[4]), Params, Texto);
    if (Texto.contains(kErroNaoEncontrado)) {
        UltimoErro = 0;
        UltimoErroParametros = Variant();
    }
}

void TFormErroOrvex::GetNomeProjeto(String& Nome) {
    const String arquivo = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const int p = arquivo.indexOf(QLatin1Char('.'));
    // The executable name up to its first dot: "a.b.c" gives "a", and a name without a dot is used
    // whole.
    Nome = p < 0 ? arquivo : arquivo.left(p);
}

void TFormErroOrvex::ChamaOnException(const rtl::Exception& E) {
    // Passes E to the application's exception handler with this form as sender. Nothing happens
    // when no handler is set.
    if (Application && Application->OnException) Application->OnException(this, E);
}

// ---------------------------------------------------------------- showing

void TFormErroOrvex::FormCreate(TObject*) { GetNomeProjeto(NomeProjeto); }

void TFormErroOrvex::aplicaTipo(const String& Letra) {
    const Tipo* t = TipoDe(Letra);
    // An empty or unknown letter leaves icon, label and buttons as they are.
    if (!t) return;
    Im_Principal->SetVisible(t->icone == 1);
    Im_Atencao->SetVisible(t->icone == 0);
    Im_Informacao->SetVisible(t->icone == 2);
    Im_Pergunta->SetVisible(t->icone == 3);
    Lb_Tipo->SetCaption(QString::fromUtf8(t->nome));
    Bt_Ok->SetVisible(t->ok);
    Bt_Arquivo->SetVisible(t->arquivo);
    Bt_Sim->SetVisible(t->simNao);
    Bt_Nao->SetVisible(t->simNao);
}

void TFormErroOrvex::visibilidadePaineis(const String& Msg, const String& Detalhes, const String& Causa,
                                         const String& Solucao, const String& Adicional) {
    // Each text panel is shown only when its text is non-empty. The details link shares the
    // details panel's test.
    Pn_Erro->SetVisible(!Msg.isEmpty());
    Pn_Causa->SetVisible(!Causa.isEmpty());
    Pn_Solucao->SetVisible(!Solucao.isEmpty());
    Pn_InformacaoAdicional->SetVisible(!Adicional.isEmpty());
    Pn_Detalhes->SetVisible(!Detalhes.isEmpty());
    Pn_LinkDetalhes->SetVisible(!Detalhes.isEmpty());
    // Each hidden panel removes kAlturaPainel, which matches the panels' heights at this point
    // since none has been resized yet. With only a message, four panels hide and the form loses
    // 232 px.
    for (TControl* p : {static_cast<TControl*>(Pn_Erro), static_cast<TControl*>(Pn_Detalhes),
                        static_cast<TControl*>(Pn_Causa), static_cast<TControl*>(Pn_Solucao),
                        static_cast<TControl*>(Pn_InformacaoAdicional)})
        if (!p->Visible()) SetClientHeight(ClientHeight() - kAlturaPainel);
}

void TFormErroOrvex::preencheTextos(String Msg, const String& Detalhes, const String& Adicional, String Solucao,
                                    String Causa) {
    // Only message, cause and solution receive parameters. Additional information and details are
    // used as given.
    if (!Parametros.IsEmptyOrNull()) {
        // A bad template must not hide the error: unmatched placeholders stay.
        for (String* t : {&Msg, &Causa, &Solucao})
            if (!t->isEmpty()) *t = SubstituiParametrosTolerante(*t, Parametros);
    }
    Mm_Erro->SetText(LinhasDoMemo(Apara(Msg)));
    Mm_Causa->SetText(LinhasDoMemo(Apara(Causa)));
    Mm_Solucao->SetText(LinhasDoMemo(Apara(Solucao)));
    Mm_InformacaoAdicional->SetText(LinhasDoMemo(Apara(Adicional)));
    // One item per line, split where the items were joined, so hyphens inside values stay.
    Mm_Detalhes->SetText(Detalhes.split(kSeparadorItens).join(QLatin1Char('\n')));
    // The report keeps the substituted texts untrimmed. Apara and the line conversion apply only
    // to what the memos show.
    RelMensagem = Msg;
    RelDetalhes = Detalhes;
    RelCausa = Causa;
    RelSolucao = Solucao;
    RelInformacaoAdicional = Adicional;
}

void TFormErroOrvex::AjustaAltura(TCustomMemo* Memo) {
    auto* painel = Memo->Parent();
    const int linhas = LinhasVisiveis(Memo);
    int nova = painel->Height();
    // Mm_Erro takes its height from AlturaMensagem and the details memo a fixed 200. The others
    // take 26, 36 or 58 px for 1, 2 or 3 lines, and keep their height otherwise. A two-line cause
    // goes from 58 to 36, and the form shrinks by 22.
    if (Memo == Mm_Erro)
        nova = AlturaMensagem(linhas);
    else if (Memo == Mm_Detalhes)
        nova = 200;
    else if (linhas >= 1 && linhas <= 3)
        nova = linhas == 1 ? 26 : linhas == 2 ? 36 : 58;
    const int antiga = painel->Height();
    painel->SetHeight(nova);
    // The form resizes only for visible panels. A hidden panel's height changes without moving the
    // form.
    if (painel->Visible()) SetClientHeight(ClientHeight() + nova - antiga);
}

void TFormErroOrvex::AjustaAlturas() {
    // The details panel is sized first. Realign then re-lays out every panel.
    for (TCustomMemo* m : {static_cast<TCustomMemo*>(Mm_Detalhes), static_cast<TCustomMemo*>(Mm_Erro),
                           static_cast<TCustomMemo*>(Mm_Causa), static_cast<TCustomMemo*>(Mm_Solucao),
                           static_cast<TCustomMemo*>(Mm_InformacaoAdicional)})
        AjustaAltura(m);
    Realign();
}

void TFormErroOrvex::recolheDetalhes() {
    DetalhesVisiveis = false;
    Lb_Detalhes->SetCaption(kDetalhesTecnicos);
    // The height is subtracted while the panel is still visible, so the amount matches its current
    // height.
    SetClientHeight(ClientHeight() - Pn_Detalhes->Height());
    Pn_Detalhes->SetVisible(false);
    Im_Expande->SetVisible(true);
    Im_Recolhe->SetVisible(false);
}

void TFormErroOrvex::FormShow(TObject*) {
    // The mode is fixed at show time and read again by MontaRelatorio.
    ModoNumerado = NumeroErro != 0;
    DetalhesVisiveis = false;
    String detalhes;
    if (ModoNumerado) {
        // Slots read from the record: 2 type letter, 4 message, 5 cause, 6 solution, 7 additional
        // information.
        Registro = chama({OpByte(63), Variant(NumeroErro)});
        const String letra = rtl::VarToStr(Registro[2]);
        aplicaTipo(letra);
        SetCaption(Lb_Tipo->Caption() + QLatin1Char(' ') + QString::number(NumeroErro));
        // Only records of type E gather the details, so other types show no details link.
        if (letra == QLatin1String("E")) detalhes = MontaDetalhes();
        const String msg = rtl::VarToStr(Registro[4]), causa = rtl::VarToStr(Registro[5]),
                     solucao = rtl::VarToStr(Registro[6]), adicional = rtl::VarToStr(Registro[7]);
        visibilidadePaineis(msg, detalhes, causa, solucao, adicional);
        preencheTextos(msg, detalhes, adicional, solucao, causa);
        AjustaAlturas();
        // What the server does with it is its own; a failure here must not hide the error.
        try {
            // The result of this second call is not used.
            chama({Variant::Typed(rtl::varWord, 532), Variant(NumeroErro)});
        } catch (const rtl::Exception&) {
        }
    } else {
        aplicaTipo(QStringLiteral("E"));
        SetCaption(Lb_Tipo->Caption());
        String solucao;
        // "Atenção: disco cheio Solução: liberar espaço" gives the solution "liberar espaço" and
        // the message "disco cheio " (trimmed later). The "Atenção:" prefix is looked for only
        // when "Solução:" is present.
        const int p = Mensagem.indexOf(QStringLiteral("Solução:"));
        if (p >= 0) {
            // "Solução:" and the one character after it are skipped.
            solucao = Mensagem.mid(p + 9);
            Mensagem = Mensagem.left(p);
            const int q = Mensagem.indexOf(QStringLiteral("Atenção:"));
            if (q >= 0) Mensagem = Mensagem.mid(q + 9);
        }
        detalhes = MontaDetalhes();
        visibilidadePaineis(Mensagem, detalhes, String(), solucao, String());
        preencheTextos(Mensagem, detalhes, String(), solucao, String());
        AjustaAlturas();
    }
    // Trace: the details panel enters the form at 58, AjustaAlturas raises it to 200 (+142), and
    // recolheDetalhes removes 200. The dialog therefore opens with no room taken by the hidden
    // details.
    if (!detalhes.isEmpty()) {
        AjustaAltura(Mm_Detalhes);
        recolheDetalhes();
        Realign();
    }
    // A confirmation focuses Sim. Any other type focuses OK.
    if (Bt_Sim->CanFocus())
        Bt_Sim->SetFocus();
    else if (Bt_Ok->CanFocus())
        Bt_Ok->SetFocus();
    Mm_Erro->Font()->SetColor(kCorMensagem);
    Mm_Erro->Invalidate();
    // Resultado starts as the Não value. FormClose turns it into the OK value when OK is visible.
    Resultado = 7;
    // The window was placed before its height was known.
    // The centred place is kept as the form's own: opening the details later
    // makes it taller where it stands.
    if (HandleAllocated() && !Handle()->parentWidget()) {
        if (QScreen* tela = Handle()->screen() ? Handle()->screen() : QGuiApplication::primaryScreen()) {
            // The window is centred on the available area of its screen, or the primary one, using
            // the client size. Only a window without a parent widget is moved.
            const QPoint p = tela->availableGeometry().center() - QPoint(ClientWidth() / 2, ClientHeight() / 2);
            SetBounds(p.x(), p.y(), ClientWidth(), ClientHeight());
        } else {
            Handle()->resize(ClientWidth(), ClientHeight());
        }
    }
}

// ---------------------------------------------------------------- details

String TFormErroOrvex::MontaDetalhes() {
    using Coleta = std::function<String()>;
    // Each value is collected when the loop reaches it, and the server items make a call on every
    // show.
    const std::pair<const char*, Coleta> itens[] = {
        {"Origem do erro: ", [this] { return Origem; }},
        {"Versão Oracle Client: ", [this] { return rtl::VarToStr(chama({OpByte(67)})); }},
        {"Versão Server Orvex: ", [this] { return rtl::VarToStr(chama({OpByte(46)})); }},
        {"Base de dados: ",
         [] {
             if (!OxConfig) throw EOxError(QStringLiteral("Sem configuração"));
             return OxConfig->GetParametro(QStringLiteral("ORACLE"), String());
         }},
        {"Tipo de conexão: ",
         [] {
             if (!OxConfig) throw EOxError(QStringLiteral("Sem configuração"));
             return OxConfig->GetParametro(QStringLiteral("CONNECTTYPE"), QStringLiteral("TCP"));
         }},
        {"Caminho dos relatórios: ", [] { return ExpandeCaminho(ParametrosCliente.PathFormatos); }},
        {"Computador: ", [this] { return Rs_Erro->HostConexao; }},
        {"Server Name: ", [this] { return Rs_Erro->ServerName; }},
        {"Porta: ",
         [this] {
             if (!Rs_Erro->Canal()) throw EOxError(QStringLiteral("Sem canal"));
             return QString::number(Rs_Erro->Canal()->GetPort());
         }},
        {"Server: ",
         [this] {
             if (!Rs_Erro->Canal()) throw EOxError(QStringLiteral("Sem canal"));
             return Rs_Erro->Canal()->GetHost();
         }},
        {"Filial: ", [] { return FilialPadrao; }},
        {"Versão: ", [] { return QStringLiteral("DEBUG"); }},
        {"Usuário atual: ", [] { return QString::number(UsuarioLogado); }},
        {"Período Orvex: ", [] { return QStringLiteral("%1/%2").arg(MesPeriodo).arg(AnoPeriodo); }},
    };
    QStringList partes;
    for (const auto& [rotulo, coleta] : itens) {
        String valor;
        try {
            valor = coleta();
        } catch (...) {
            // One failing source records this text, and the remaining items are still gathered.
            valor = QStringLiteral("Falha ao coletar");
        }
        partes << QString::fromUtf8(rotulo) + valor;
    }
    // The items come out as one line joined by kSeparadorItens, which preencheTextos splits again
    // for the memo.
    return partes.join(kSeparadorItens);
}

void TFormErroOrvex::AlternaDetalhes() {
    // The details height is set before toggling, so the amount added or removed matches the panel.
    AjustaAltura(Mm_Detalhes);
    if (DetalhesVisiveis) {
        recolheDetalhes();
    } else {
        DetalhesVisiveis = true;
        Lb_Detalhes->SetCaption(kDetalhesTecnicos);
        SetClientHeight(ClientHeight() + Pn_Detalhes->Height());
        Pn_Detalhes->SetVisible(true);
        Im_Expande->SetVisible(false);
        Im_Recolhe->SetVisible(true);
    }
    Pn_Botoes->SetVisible(false);
    Pn_Botoes->SetVisible(true);
    Realign();
}

void TFormErroOrvex::Pn_LinkDetalhesClick(TObject*) {
    AlternaDetalhes();
    // A click also recomputes every memo's height, the same as Alt+D.
    AjustaAlturas();
}

// ---------------------------------------------------------------- report

void TFormErroOrvex::MontaRelatorio(String& Texto) {
    // Lines, joined with CRLF: hyphens, a header, hyphens, the message, then cause and solution
    // when present, a blank line with the details one per line, the additional information, and
    // closing hyphens.
    QStringList l;
    l << kHifens;
    // In numbered mode the header is the record type's name and number. Otherwise it is the
    // caption and NumeroErro, which is 0 in that mode, so it reads "Erro: 0".
    if (ModoNumerado)
        l << NomeTipo(rtl::VarToStr(Registro[2])) + QStringLiteral(": ") + QString::number(NumeroErro);
    else
        l << Caption() + QStringLiteral(": ") + QString::number(NumeroErro);
    l << kHifens;
    l << QStringLiteral("Mensagem: ") + RelMensagem;
    if (!RelCausa.isEmpty()) l << QStringLiteral("Causa: ") + RelCausa;
    if (!RelSolucao.isEmpty()) l << QStringLiteral("Solução: ") + RelSolucao;
    if (!RelDetalhes.isEmpty()) {
        l << String() << QStringLiteral("Detalhes: ");
        l << RelDetalhes.split(kSeparadorItens);
    }
    if (!RelInformacaoAdicional.isEmpty()) l << QStringLiteral("Informações Adicionais: ") + RelInformacaoAdicional;
    l << kHifens;
    Texto = l.join(QStringLiteral("\r\n"));
}

void TFormErroOrvex::CopiaRelatorio() {
    String texto;
    MontaRelatorio(texto);
    QClipboard* c = QGuiApplication::clipboard();
    // The clipboard is cleared, then receives the report as plain text.
    c->clear();
    c->setText(texto);
}

String TFormErroOrvex::PastaRelatorio() {
    // A configured report folder takes precedence.
    if (!PastaRelatorioErro.isEmpty()) return PastaRelatorioErro;
    // Never the file-system root: the user's own folder, or the temporary one.
    const QFileInfo casa(QDir::homePath());
    if (casa.isDir() && casa.isWritable()) return casa.absoluteFilePath();
    return QDir::tempPath();
}

void TFormErroOrvex::SalvaErro() {
    const String pasta = PastaRelatorio() + QLatin1Char('/');
    // With folder "/home/u", project "app", host "srv" and error 12, the archive is
    // "/home/u/app_srv_12.rar", or a " (n)" variant when that name is taken.
    const String nome = NomeArquivoLivre(pasta + NomeProjeto + QLatin1Char('_') + Rs_Erro->HostConexao +
                                         QLatin1Char('_') + QString::number(NumeroErro));
    const String arquivo = nome + QStringLiteral(".rar");
    // The text file's name holds only project and user number, such as "app7.txt", so GravaNovo
    // replaces it on each save. It stays in the folder after it is zipped.
    const String relatorio = pasta + NomeProjeto + QString::number(UsuarioLogado) + QStringLiteral(".txt");
    try {
        TArquivoZip zip(arquivo);
        String texto;
        MontaRelatorio(texto);
        GravaNovo(relatorio, texto.toUtf8());
        zip.AdicionaArquivo(relatorio, QFileInfo(relatorio).fileName());
        zip.Fecha();
    } catch (...) {
        // No half-written archive is left behind to be taken for a report.
        QFile::remove(arquivo);
        throw;
    }
    // Reached only when the archive was completed. Otherwise the exception goes on to the caller.
    MensagemDlg(QStringLiteral("Arquivo salvo em: ") + arquivo, tmInformacao, {bmOK}, 0, 0, 0, true);
}

// ---------------------------------------------------------------- buttons and closing

void TFormErroOrvex::Bt_SimClick(TObject*) {
    // MostraDialogoErro returns these codes: 6 from Sim, 7 from Não, 1 from OK.
    Resultado = 6;
    Close();
}

void TFormErroOrvex::Bt_NaoClick(TObject*) {
    Resultado = 7;
    Close();
}

void TFormErroOrvex::Bt_OkClick(TObject*) {
    Resultado = 1;
    Close();
}

void TFormErroOrvex::Bt_ArquivoClick(TObject*) { SalvaErro(); }

// Escape or the close button gives OK's code when OK is visible. A confirmation closed that way
// keeps Não's code.
void TFormErroOrvex::FormClose(TObject*, TCloseAction&) {
    // Alerts, notices and errors give OK whichever way they close.
    if (Resultado == 7 && Bt_Ok->Visible()) Resultado = 1;
}

void TFormErroOrvex::FormCloseQuery(TObject*, bool&) {
    // Runs on every close query. It records the project name and starts TApagaArquivos with the
    // project, report folder and user.
    NomeProjetoRelatorioErro = NomeProjeto;
    TApagaArquivos::Inicia(std::make_unique<TApagaArquivos>(NomeProjeto, PastaRelatorio(), UsuarioLogado));
}

// ---------------------------------------------------------------- installation

namespace {

class ServicoErrosForms : public IServicoErros {
public:
    // Each call builds its own form, which unique_ptr deletes on return.
    String TextoMensagem(int Numero) override {
        auto dlg = std::make_unique<TFormErroOrvex>(nullptr);
        String texto;
        // Declared after dlg, so it is destroyed first and disconnects before the form goes, on
        // return or on an exception from GetMensagemErro. Errors while disconnecting are dropped.
        struct Desconecta {
            TOxRemoteServer* rs;
            ~Desconecta() {
                try {
                    rs->SetConnected(false);
                } catch (...) {
                }
            }
        } desconecta{dlg->Rs_Erro};
        dlg->GetMensagemErro(Numero, texto);
        return texto;
    }
    int MostraDialogoErro(const TDadosDialogoErro& Dados) override {
        auto dlg = std::make_unique<TFormErroOrvex>(nullptr);
        dlg->NumeroErro = Dados.NumeroErro;
        dlg->Mensagem = Dados.Mensagem;
        dlg->Parametros = Dados.Parametros;
        dlg->Origem = Dados.Origem;
        // Modal. The result is read before unique_ptr deletes the form.
        dlg->ShowModal();
        return dlg->Resultado;
    }
};

}  // namespace

void InstalaDialogoErro() {
    // A single function-local instance lives for the rest of the program, so installing again
    // passes the same pointer.
    static ServicoErrosForms servico;
    SetServicoErros(&servico);
}
