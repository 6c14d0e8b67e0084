/*
 * Builds the shared style module: a repository of 127 named cell styles and one grid style sheet.
 * The constructor adds five styles per entry of kCores (text, background, bold text, italic text,
 * bold on background) and one per entry of kAvulsos, 20 × 5 + 27 = 127, the header's
 * QuantidadeEstilos. The repository and the sheet each keep raw pointers and register for free
 * notifications, so a freed style or view leaves its list. DM_Styles is created once by
 * InicializaDMStyles and cleared by the module's destructor.
 */
#include "framework/forms/uDataModuleStyles.h"

#include "ui/Forms.h"

#include <algorithm>

TDM_Styles* DM_Styles = nullptr;

using namespace ui;

namespace {

// The plain colours of the coloured families, by the name each style carries.
struct TCorNomeada {
    const char* Nome;
    TColor Cor;
};
// Each entry yields five styles named prefix plus this name; 'Red' gives cxStyleRed,
// cxStyleFundoRed, cxStyleNegritoRed, cxStyleItalicoRed and cxStyleFundoNegritoRed.
const TCorNomeada kCores[] = {
    {"Red", clRed},          {"Blue", clBlue},         {"Green", clGreen},      {"Yellow", clYellow},
    {"Black", clBlack},      {"White", clWhite},       {"Gray", clGray},        {"Silver", clSilver},
    {"Maroon", clMaroon},    {"Navy", clNavy},         {"Olive", 0x008080},     {"Purple", 0x800080},
    {"Teal", 0x808000},      {"Lime", clLime},         {"Fuchsia", 0xFF00FF},   {"Aqua", 0xFFFF00},
    {"Orange", 0x0080FF},    {"Brown", 0x2A2AA5},      {"Pink", 0xCBC0FF},      {"SkyBlue", 0xF0CAA6},
};

struct TEstiloAvulso {
    const char* Nome;
    TColor Fundo;
    TColor Texto;
    TFontStyles Fonte;
};
// Styles outside the coloured families.
const TEstiloAvulso kAvulsos[] = {
    {"cxStyleNegrito", clDefault, clDefault, fsBold},
    {"cxStyleItalico", clDefault, clDefault, fsItalic},
    {"cxStyleSublinhado", clDefault, clDefault, fsUnderline},
    {"cxStyleNivelSintetico", clInfoBk, clDefault, fsBold},
    {"cxStyleNivelAnalitico", clDefault, clDefault, 0},
    {"cs_DefaultDefault", clDefault, clDefault, 0},
    {"cs_DefaultDefaultIta", clDefault, clDefault, fsItalic},
    {"cs_DefaultDefaultNeg", clDefault, clDefault, fsBold},
    {"cs_InfobkDefault", clInfoBk, clDefault, 0},
    {"cs_InfobkDefaultIta", clInfoBk, clDefault, fsItalic},
    {"cs_InfobkDefaultNeg", clInfoBk, clDefault, fsBold},
    {"cs_WindowRed", clWindow, clRed, 0},
    {"cs_WindowBlue", clWindow, clBlue, 0},
    {"cs_WindowGreen", clWindow, clGreen, 0},
    {"cs_WindowGray", clWindow, clGray, 0},
    {"cs_BtnFaceDefault", clBtnFace, clDefault, 0},
    {"cs_BtnFaceNeg", clBtnFace, clDefault, fsBold},
    {"cs_HighlightDefault", clHighlight, clDefault, 0},
    {"cs_MenuBarDefault", clMenuBar, clDefault, 0},
    {"cs_YellowDefault", clYellow, clDefault, 0},
    {"cs_YellowRed", clYellow, clRed, 0},
    {"cs_RedWhite", clRed, clWhite, 0},
    {"cs_GreenWhite", clGreen, clWhite, 0},
    {"cs_BlueWhite", clBlue, clWhite, 0},
    {"cs_GrayWhite", clGray, clWhite, 0},
    {"cs_SilverDefault", clSilver, clDefault, 0},
    {"cs_NavyWhiteNeg", clNavy, clWhite, fsBold},
};

}  // namespace

// Linear, case-insensitive search; Adiciona does not reject duplicates, so when two styles share a
// name the earlier one is returned.
TcxStyle* TcxStyleRepository::Estilo(const rtl::String& Nome) const {
    for (TcxStyle* s : itens_)
        if (s->Name().compare(Nome, Qt::CaseInsensitive) == 0) return s;
    return nullptr;
}

TcxStyle* TcxStyleRepository::Adiciona(const rtl::String& Nome, TColor Fundo, TColor Texto, TFontStyles Fonte) {
    // The style is owned by the repository's owner when there is one, else by the repository
    // itself; itens_ only points to it.
    auto* s = new TcxStyle(Owner() ? Owner() : this);
    s->SetName(Nome);
    s->Color = Fundo;
    s->TextColor = Texto;
    s->FontStyle = Fonte;
    // Asks to be told when the style is freed, so Notification can take it out of itens_ and Items
    // never hands back a freed pointer.
    s->FreeNotification(this);
    itens_.push_back(s);
    return s;
}

void TcxStyleRepository::Notification(classes::TComponent* AComponent, classes::TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == classes::opRemove) itens_.erase(std::remove(itens_.begin(), itens_.end(), AComponent), itens_.end());
}

// The sheet's five styles belong to the sheet, not the repository, and keep font style 0.
TcxGridTableViewStyleSheet::TcxGridTableViewStyleSheet(classes::TComponent* AOwner) : TComponent(AOwner) {
    auto estilo = [this](const char* nome, TColor Fundo, TColor Texto) {
        auto* e = new TcxStyle(this);
        e->SetName(QString::fromLatin1(nome));
        e->Color = Fundo;
        e->TextColor = Texto;
        return e;
    };
    Background = estilo("Background", clWindow, clWindowText);
    Content = estilo("Content", clWindow, clWindowText);
    Header = estilo("Header", clBtnFace, clBtnText);
    Selection = estilo("Selection", clHighlight, clWindow);
    Inactive = estilo("Inactive", clBtnFace, clBtnText);
}

void TcxGridTableViewStyleSheet::Aplica(grid::TcxCustomGridView* Vista) {
    // A null view or one already in vistas_ is ignored, so a view's handler is never wrapped
    // twice.
    if (!Vista || Aplicada(Vista)) return;
    vistas_.push_back(Vista);
    Vista->FreeNotification(this);
    // The sheet's content colours first; the view's own handler has the last word.
    const auto proprio = Vista->OnGetContentStyle;
    const grid::TcxContentStyle conteudo{Content->TextColor, Content->Color, Content->FontStyle};
    Vista->OnGetContentStyle = [conteudo, proprio](grid::TcxCustomGridView* v, int r, grid::TcxGridColumn* c,
                                                   grid::TcxContentStyle& e) {
        // Each cell starts from the sheet's colours and font, and the earlier handler may then
        // override any of them.
        e = conteudo;
        if (proprio) proprio(v, r, c, e);
    };
}

bool TcxGridTableViewStyleSheet::Aplicada(const grid::TcxCustomGridView* Vista) const {
    return std::find(vistas_.begin(), vistas_.end(), Vista) != vistas_.end();
}

// A freed view leaves vistas_, so a new view at the same address is not taken as already styled.
void TcxGridTableViewStyleSheet::Notification(classes::TComponent* AComponent, classes::TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == classes::opRemove) vistas_.erase(std::remove(vistas_.begin(), vistas_.end(), AComponent), vistas_.end());
}

// Exact, case-sensitive caption match, unlike the style lookup.
TcxGridTableViewStyleSheet* TDM_Styles::FolhaEstilo(const rtl::String& Caption) const {
    for (TcxGridTableViewStyleSheet* f : folhas_)
        if (f->Caption == Caption) return f;
    return nullptr;
}

// The first sheet that lists the view wins.
TcxGridTableViewStyleSheet* TDM_Styles::FolhaEstiloDaVista(const grid::TcxCustomGridView* Vista) const {
    for (TcxGridTableViewStyleSheet* f : folhas_)
        if (f->Aplicada(Vista)) return f;
    return nullptr;
}

TDM_Styles::TDM_Styles(classes::TComponent* AOwner) : TDataModule(AOwner) {
    SetName(QStringLiteral("DM_Styles"));
    OxcxStyleRepository = new TcxStyleRepository(this);
    OxcxStyleRepository->SetName(QStringLiteral("OxcxStyleRepository"));
    auto nome = [](const char* prefixo, const char* cor) { return QString::fromLatin1(prefixo) + QString::fromLatin1(cor); };
    for (const TCorNomeada& c : kCores) {
        OxcxStyleRepository->Adiciona(nome("cxStyle", c.Nome), clDefault, c.Cor, 0);
        OxcxStyleRepository->Adiciona(nome("cxStyleFundo", c.Nome), c.Cor, clDefault, 0);
        OxcxStyleRepository->Adiciona(nome("cxStyleNegrito", c.Nome), clDefault, c.Cor, fsBold);
        OxcxStyleRepository->Adiciona(nome("cxStyleItalico", c.Nome), clDefault, c.Cor, fsItalic);
        OxcxStyleRepository->Adiciona(nome("cxStyleFundoNegrito", c.Nome), c.Cor, clDefault, fsBold);
    }
    for (const TEstiloAvulso& e : kAvulsos)
        OxcxStyleRepository->Adiciona(QString::fromLatin1(e.Nome), e.Fundo, e.Texto, e.Fonte);
    // The grids' sheet: the system's window colours.
    auto* padrao = new TcxGridTableViewStyleSheet(this);
    padrao->SetName(QStringLiteral("GridTableViewStyleSheetWindowsStandard"));
    padrao->Caption = QStringLiteral("Windows Standard");
    folhas_.push_back(padrao);
    // DoCreate is called only after every style and the sheet exist.
    DoCreate();
}

TDM_Styles::~TDM_Styles() {
    // Clears the global only if it points at this module; after FinalizaDMStyles a new
    // InicializaDMStyles builds a fresh one.
    if (DM_Styles == this) DM_Styles = nullptr;
}

void InicializaDMStyles() {
    if (DM_Styles) return;
    DM_Styles = new TDM_Styles(ui::Application);
}

void FinalizaDMStyles() { delete DM_Styles; }
