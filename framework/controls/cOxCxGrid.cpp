/*
 * Extends the platform grid with a command popup for saved layouts, export, printing and expanding
 * or collapsing groups. Each grid builds its own default popup from the ComandosGrid table. When a
 * form assigns its own popup, MontaPopup adds the tagged commands to it and wraps the form's
 * OnPopup, so the tagged items show only while the cursor is over a grid. Every handler reaches
 * its grid through a shared Guarda that the destructor clears, so a handler left behind does
 * nothing. One platform popup menu serves all grids and targets the grid last entered. Exported
 * files are opened through a replaceable opener.
 */
#include "framework/controls/cOxCxGrid.h"

#include "framework/controls/cOxCxGridViews.h"
#include "framework/controls/cOxDialogs.h"
#include "framework/controls/uFormPropriedadesGrid.h"
#include "framework/services/cUtil.h"
#include "framework/services/uDM_OxReportAbs.h"
#include "cxclasses/cxClasses.h"
#include "ui/Forms.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

namespace {

class AbreArquivoDesktop : public IAbreArquivo {
public:
    // The default opener hands the file to the desktop's associated program.
    void Abre(const String& Arquivo) override { QDesktopServices::openUrl(QUrl::fromLocalFile(Arquivo)); }
};
AbreArquivoDesktop abreDesktop;
// Null until SetAbreArquivo installs a service; AbreArquivo falls back to the desktop opener while
// it is null.
IAbreArquivo* abreInstalado = nullptr;

const String kPopupPadrao = QStringLiteral("PopupDefaultOrvex");
const String kConfiguracao = QStringLiteral("Configuração");

// Created by the first grid and shared by all; its Grid field names the grid entered last.
grid::TcxGridPopupMenu* menuPlataforma = nullptr;

// Copies made by DuplicaPopup live until the end of the process.
std::vector<std::unique_ptr<ToxPopupMenu>>& Copias() {
    static std::vector<std::unique_ptr<ToxPopupMenu>> c;
    return c;
}

}  // namespace

IAbreArquivo* SetAbreArquivo(IAbreArquivo* Servico) {
    // Returns the previous service so a caller can restore it; passing null restores the desktop
    // default.
    IAbreArquivo* a = abreInstalado;
    abreInstalado = Servico;
    return a;
}
IAbreArquivo& AbreArquivo() { return abreInstalado ? *abreInstalado : abreDesktop; }

// Handlers bound to a grid reach it through this, so a handler left in a
// popup that outlives the grid does nothing.
struct TOxCxGrid::Guarda {
    // Handlers hold only weak references to this, so they find either a null Grade or an expired
    // pointer once the grid is gone.
    TOxCxGrid* Grade;
};

// Each row gives a caption, the method a click calls (null where nothing runs), and the two flags
// MontaPopup reads: one for disabling and one for placing the item under Configuração. "-"
// captions are separators. An item meant for Configuração is dropped when no such item exists yet
// in the root.
const TComandoGrid ComandosGrid[15] = {
    {"-", false, nullptr, false},
    {"Configuração", false, nullptr, true},
    {"Edição", true, &TOxCxGrid::EditaConfiguracao, false},
    {"-", true, nullptr, false},
    {"Config. Original", true, &TOxCxGrid::RestauraConfigOriginal, false},
    {"-", false, nullptr, false},
    {"Expandir todos", false, &TOxCxGrid::ExpandeTodos, false},
    {"Agrupar todos", false, &TOxCxGrid::AgrupaTodos, false},
    {"-", false, nullptr, false},
    {"Exportar para Excel", false, &TOxCxGrid::ExportaExcel, false},
    {"Exportar para HTML", false, &TOxCxGrid::ExportaHTML, false},
    {"-", false, nullptr, false},
    {"Salvar Configuração", false, &TOxCxGrid::SalvaConfiguracao, true},
    {"-", false, nullptr, false},
    {"Imprimir", false, &TOxCxGrid::Imprime, false},
};

grid::TcxGridPopupMenu* TOxCxGrid::GridPopupMenu() { return menuPlataforma; }

TOxCxGrid::TOxCxGrid(classes::TComponent* AOwner)
    : grid::TcxGrid(AOwner), guarda_(std::make_shared<Guarda>(Guarda{this})) {
    // The shared menu is created only once. Every constructed grid assigns its OnPopup again, but
    // the handler dispatches on the menu's current Grid, so one handler serves all grids.
    if (!menuPlataforma) menuPlataforma = new grid::TcxGridPopupMenu();
    menuPlataforma->OnPopup = [](grid::TcxGridPopupMenu* s, ui::TPopupMenu* m, grid::TcxGridPopupMenuKind k, bool& a) {
        if (auto* g = dynamic_cast<TOxCxGrid*>(s->Grid)) g->GridPopupMenuPopup(s, m, k, a);
    };
    // PopupPadrao is owned by the grid and deleted in the destructor. Its fixed name is how
    // MontaPopup and the helpers below tell it from a form's popup.
    PopupPadrao = new ToxPopupMenu(nullptr);
    PopupPadrao->SetName(kPopupPadrao);
    MontaPopup(false, false);
    grid::TcxGrid::SetPopupMenu(PopupPadrao);
    std::weak_ptr<Guarda> g = guarda_;
    OnContextPopup = [g](classes::TObject* s, QPoint p, bool& h) {
        if (auto x = g.lock(); x && x->Grade) x->Grade->GridContextPopup(s, p, h);
    };
}

TOxCxGrid::~TOxCxGrid() {
    // Cleared first, so every handler still held by a menu becomes a no-op.
    guarda_->Grade = nullptr;
    // The shared menu outlives the grid; only its pointer to this grid is dropped.
    if (menuPlataforma && menuPlataforma->Grid == this) menuPlataforma->Grid = nullptr;
    ui::TPopupMenu* p = PopupMenu();
    if (p && p != PopupPadrao) {
        // Items this grid put into a form popup would call a freed grid.
        ui::TMenuItem* raiz = p->Items();
        for (int i = raiz->Count() - 1; i >= 0; --i)
            if (raiz->Items(i)->Tag() != 0) grid::FreeMenuItem(raiz->Items(i));
        p->RemoveFreeNotification(this);
    }
    // A hooked popup that is no longer the current one still holds a free notification, which is
    // removed here.
    if (popupGancho_ && popupGancho_ != p) popupGancho_->RemoveFreeNotification(this);
    // Detached before PopupPadrao is deleted, so the base grid keeps no pointer to it.
    grid::TcxGrid::SetPopupMenu(nullptr);
    delete PopupPadrao;
}

void TOxCxGrid::SetPopupMenu(ui::TPopupMenu* p) {
    // Free notifications are requested only for popups the grid does not own. They are dropped
    // from the previous popup when it is replaced.
    if (PopupMenu() && PopupMenu() != PopupPadrao) PopupMenu()->RemoveFreeNotification(this);
    grid::TcxGrid::SetPopupMenu(p);
    if (p && p != PopupPadrao) p->FreeNotification(this);
}

void TOxCxGrid::Notification(classes::TComponent* c, classes::TOperation op) {
    grid::TcxGrid::Notification(c, op);
    // Forgetting a freed hooked popup keeps the destructor from touching it.
    if (op == classes::opRemove && c == popupGancho_) popupGancho_ = nullptr;
}

grid::TcxCustomGridView* TOxCxGrid::CreateDefaultView() { return new TOxCxGridDBTableView(Owner()); }

void TOxCxGrid::MontaPopup(bool Reconstroi, bool Desabilita) {
    ui::TPopupMenu* atual = PopupMenu();
    // 1. Hook a form popup's own handler once per grid.
    if (atual && atual->Name() != kPopupPadrao && atual->OnPopup && !OnPopupOriginal) {
        OnPopupOriginal = atual->OnPopup;
        std::weak_ptr<Guarda> g = guarda_;
        ui::TNotifyEvent original = OnPopupOriginal;
        atual->OnPopup = [g, original](classes::TObject* s) {
            auto x = g.lock();
            // While the grid lives, PopupMenuPopup runs and calls the original handler itself.
            // After the grid is gone, the wrapper calls the original directly.
            if (x && x->Grade) x->Grade->PopupMenuPopup(s);
            else if (original) original(s);
        };
        popupGancho_ = atual;
        atual->FreeNotification(this);
    }
    // 2. Clear.
    ui::TPopupMenu* destino = Reconstroi ? atual : PopupPadrao;
    if (!destino) return;
    ui::TMenuItem* raiz = destino->Items();
    // The default popup is cleared entirely. A form popup loses only the items with a nonzero tag,
    // which is the mark this code sets on what it adds.
    if (!Reconstroi || destino->Name() == kPopupPadrao) {
        grid::ClearMenuItem(raiz);
    } else {
        for (int i = raiz->Count() - 1; i >= 0; --i)
            if (raiz->Items(i)->Tag() != 0) grid::FreeMenuItem(raiz->Items(i));
    }
    // 3. The commands.
    ui::TMenuItem* configuracao = nullptr;
    for (const TComandoGrid& c : ComandosGrid) {
        auto* item = new ui::TMenuItem(destino);
        item->Caption = QString::fromUtf8(c.Caption);
        item->SetTag(1);
        // Desabilita disables only the rows whose flag allows it. PreparaPopup passes true for a
        // shared popup that has its own OnPopup.
        item->Enabled = !(Desabilita && c.DesabilitavelPorFlag);
        if (c.Acao) {
            std::weak_ptr<Guarda> g = guarda_;
            auto acao = c.Acao;
            item->OnClick = [g, acao](classes::TObject* s) {
                if (auto x = g.lock(); x && x->Grade) (x->Grade->*acao)(s);
            };
        }
        if (c.SobConfiguracao) {
            // Configuração is looked up by caption once per pass, among the root items added so
            // far.
            if (!configuracao) configuracao = grid::FindMenuItemByCaption(raiz, kConfiguracao);
            if (configuracao) configuracao->Add(item);
            else delete item;
        } else {
            raiz->Add(item);
        }
    }
}

void TOxCxGrid::PopupMenuPopup(classes::TObject* Sender) {
    // Visibility follows the widget under the cursor: tag-1 items are shown when that widget or
    // any ancestor carries the grid site's object name, and hidden otherwise. With no widget under
    // the cursor, visibility stays unchanged. The form's original handler runs afterwards in
    // either case.
    QWidget* w = QApplication::widgetAt(QCursor::pos());
    if (w) {
        bool sobreGrade = false;
        for (QWidget* x = w; x; x = x->parentWidget())
            if (x->objectName() == QLatin1String(SiteClassName())) sobreGrade = true;
        if (ui::TPopupMenu* p = PopupMenu()) {
            ui::TMenuItem* raiz = p->Items();
            for (int i = 0; i < raiz->Count(); ++i)
                if (raiz->Items(i)->Tag() == 1) raiz->Items(i)->Visible = sobreGrade;
        }
    }
    if (OnPopupOriginal) OnPopupOriginal(Sender);
}

void TOxCxGrid::GridPopupMenuPopup(grid::TcxGridPopupMenu*, ui::TPopupMenu* Menu, grid::TcxGridPopupMenuKind Kind,
                                   bool& AllowPopup) {
    // Only header menus get the handler that hides the column-chooser items; the popup itself is
    // always allowed.
    if (Kind == grid::gpmHeader && Menu) {
        std::weak_ptr<Guarda> g = guarda_;
        Menu->OnPopup = [g](classes::TObject* s) {
            if (auto x = g.lock(); x && x->Grade) x->Grade->HeaderMenuPopup(s);
        };
    }
    AllowPopup = true;
}

void TOxCxGrid::HeaderMenuPopup(classes::TObject* Sender) {
    auto* menu = dynamic_cast<ui::TPopupMenu*>(Sender);
    if (!menu) return;
    // Captions are compared with the platform's resource strings, so the match follows whatever
    // text those resources hold.
    const String escolher = cx::cxGetResourceString(cx::TcxArea::GridMenus, QStringLiteral("Field Chooser"));
    const String remover = cx::cxGetResourceString(cx::TcxArea::GridMenus, QStringLiteral("Remove This Column"));
    ui::TMenuItem* raiz = menu->Items();
    for (int i = 0; i < raiz->Count(); ++i)
        if (raiz->Items(i)->Caption == escolher || raiz->Items(i)->Caption == remover) raiz->Items(i)->Visible = false;
}

void TOxCxGrid::GridContextPopup(classes::TObject*, QPoint, bool& Handled) {
    // Marking the event handled suppresses the context popup over chart views.
    if (dynamic_cast<grid::TcxGridChartView*>(ActiveView())) Handled = true;
}

void TOxCxGrid::DoEnter() {
    // Entering a grid makes it the target of the shared platform menu.
    if (menuPlataforma) menuPlataforma->Grid = this;
}

void TOxCxGrid::NavegaTecla(uint16_t Tecla) {
    // Each listed key code maps to a navigator action number of the focused view. Any other key
    // returns without acting, and nothing happens when no view has the focus.
    int acao = -1;
    switch (Tecla) {
        case 0x21: acao = 1; break;
        case 0x22: acao = 4; break;
        case 0x23: acao = 5; break;
        case 0x24: acao = 0; break;
        case 0x26: acao = 2; break;
        case 0x28: acao = 3; break;
        default: return;
    }
    if (FocusedView()) FocusedView()->DoNavigatorAction(acao);
}

void TOxCxGrid::ExpandeTodos(classes::TObject*) {
    if (ActiveView()) ActiveView()->DataController().ExpandAll();
}

void TOxCxGrid::AgrupaTodos(classes::TObject*) {
    if (ActiveView()) ActiveView()->DataController().CollapseAll();
}

void TOxCxGrid::EscolheArquivo(const String& Filtro, const String& PastaInicial, String& Arquivo,
                               const String& NomePadrao) {
    ToxSaveDialog dialogo(ui::Application);
    dialogo.Filter = Filtro;
    dialogo.FileName = NomePadrao;
    dialogo.InitialDir = PastaInicial;
    // Filter strings alternate a description and a pattern, so the odd indexes hold the patterns.
    // Example: "Excel|*.xls" yields ["*.xls"]. Spaces become underscores before the split.
    const QStringList partes = String(Filtro).replace(QLatin1Char(' '), QLatin1Char('_')).split(QLatin1Char('|'));
    QStringList padroes;
    for (int i = 1; i < partes.size(); i += 2) padroes << partes[i];
    // A cancelled dialog leaves Arquivo empty and ends here.
    Arquivo = dialogo.Execute() ? dialogo.FileName : String();
    if (Arquivo.isEmpty()) return;
    // FilterIndex counts from one.
    const int indice = dialogo.FilterIndex - 1;
    String ext = indice >= 0 && indice < padroes.size() ? padroes[indice] : String();
    ext.remove(QLatin1Char('*'));
    const QFileInfo info(Arquivo);
    // A bare name with no folder stays bare; otherwise the folder is kept with a trailing slash.
    const String pasta = info.path() == QLatin1String(".") && !Arquivo.contains(QLatin1Char('/')) ? String()
                                                                                                   : info.path() + QLatin1Char('/');
    // The chosen filter's extension replaces whatever the user typed: "dir/relat.txt" with ".xls"
    // becomes "dir/relat.xls". Without a usable pattern, the default name's suffix is applied
    // instead.
    if (ext != QLatin1String(".") && !ext.isEmpty()) {
        Arquivo = pasta + info.completeBaseName() + ext;
    } else {
        const String padrao = QFileInfo(NomePadrao).suffix();
        if (!padrao.isEmpty()) Arquivo = pasta + info.completeBaseName() + QLatin1Char('.') + padrao;
    }
}

void TOxCxGrid::ExportaExcel(classes::TObject*) {
    String arquivo;
    EscolheArquivo(QStringLiteral("Excel|*.xls"), QStringLiteral("Meus Documentos"), arquivo, Name() + QStringLiteral(".xls"));
    String anterior, destino;
    // An empty destino, as after a cancelled dialog, stops the export. When anterior is filled,
    // the file is written to destino and then renamed to anterior. If the rename fails, destino is
    // opened instead.
    RedirecionaArquivoTemp(arquivo, anterior, destino);
    if (destino.isEmpty()) return;
    grid::ExportGridToExcel(destino, this, true, true, true, QStringLiteral("xls"));
    String aberto = destino;
    if (!anterior.isEmpty()) {
        if (QFile::rename(destino, anterior)) aberto = anterior;
    }
    AbreArquivo().Abre(aberto);
}

void TOxCxGrid::ExportaHTML(classes::TObject*) {
    String arquivo;
    EscolheArquivo(QStringLiteral("HTML|*.html"), QStringLiteral("Meus Documentos"), arquivo,
                   Name() + QStringLiteral(".html"));
    if (arquivo.isEmpty()) return;
    grid::ExportGridToHTML(arquivo, this, true, true, QStringLiteral("html"));
    AbreArquivo().Abre(arquivo);
}

void TOxCxGrid::Imprime(classes::TObject*) {
    // Only table views carry the configuration name and title that printing needs; any other view
    // does nothing.
    auto* v = dynamic_cast<TOxCxGridDBTableView*>(ActiveView());
    if (!v) return;
    ImprimeGridRelatorio(this, v->NomeBaseConfiguracao, v->Titulo);
}

namespace {
TOxConfigVista* VistaConfig(grid::TcxCustomGridView* v) {
    // Both view kinds share the configuration interface. Any other view gives null, and the
    // commands below then do nothing.
    if (auto* t = dynamic_cast<TOxCxGridDBTableView*>(v)) return t;
    if (auto* b = dynamic_cast<TOxcxGridDBBandedTableView*>(v)) return b;
    return nullptr;
}
}  // namespace

void TOxCxGrid::EditaConfiguracao(classes::TObject*) {
    TOxConfigVista* v = VistaConfig(ActiveView());
    if (!v) return;
    bool listaVazia = false;
    // A failure of the form is held back so the popup and the view's menu are rebuilt first; it is
    // rethrown at the end.
    std::exception_ptr falha;
    try {
        v->MontaNomeConfiguracao();
        TFormPropriedadesGrid f(Owner(), this, ActiveView()->DataController().DataSource(), v->NomeBaseConfiguracao);
        try {
            f.ShowModal();
        } catch (...) {
            // ListaVazia is read even when ShowModal throws, because the form object is still
            // alive inside this scope.
            listaVazia = f.ListaVazia;
            throw;
        }
        listaVazia = f.ListaVazia;
    } catch (...) {
        falha = std::current_exception();
    }
    MontaPopup(true, false);
    v->MontaMenuConfiguracao(true);
    // An emptied list falls back to the designed layout and forgets the applied node name.
    if (listaVazia) {
        v->RestauraConfigOriginal();
        v->ConfigNodeName.clear();
    }
    if (falha) std::rethrow_exception(falha);
}

void TOxCxGrid::SalvaConfiguracao(classes::TObject*) {
    TOxConfigVista* v = VistaConfig(ActiveView());
    if (!v) return;
    v->SalvaConfiguracao();
    // Rebuilding after the save makes the new entry appear in the menus.
    MontaPopup(true, false);
    v->MontaMenuConfiguracao(false);
}

void TOxCxGrid::RestauraConfigOriginal(classes::TObject*) {
    TOxConfigVista* v = VistaConfig(ActiveView());
    if (!v) return;
    v->AplicaVisibilidadeCampos = true;
    v->RestauraConfigOriginal();
}

// ---------------------------------------------------------------- popup preparation

bool PopupPersonalizado(TOxCxGrid* Grid) {
    // A popup is personal when it is not the grid's default popup, as told by its name.
    return Grid->PopupMenu() && Grid->PopupMenu()->Name() != kPopupPadrao;
}

bool PopupCompartilhado(TOxCxGrid* Grid) {
    classes::TComponent* dono = Grid->Owner();
    ui::TPopupMenu* p = Grid->PopupMenu();
    if (!dono || !p) return false;
    // Searches the owner's components for another grid whose class name is TOxCxGrid and whose
    // popup has the same name. A grid with this grid's name is skipped.
    for (int i = 0; i < dono->ComponentCount(); ++i) {
        classes::TComponent* c = dono->Components(i);
        auto* outra = dynamic_cast<grid::TcxGrid*>(c);
        if (!outra || c->ClassName().compare(QLatin1String("TOxCxGrid"), Qt::CaseInsensitive) != 0) continue;
        if (c->Name() != Grid->Name() && outra->PopupMenu() && outra->PopupMenu()->Name() == p->Name()) return true;
    }
    return false;
}

bool PopupComOnPopup(TOxCxGrid* Grid) { return Grid->PopupMenu() && static_cast<bool>(Grid->PopupMenu()->OnPopup); }

void DuplicaPopup(TOxCxGrid* Grid) {
    ui::TPopupMenu* p = Grid->PopupMenu();
    // Only the root level is copied: caption, hint, click handler and tag. The copy is named after
    // the popup plus the grid, and Copias keeps it alive because the grid does not own it.
    auto copia = std::make_unique<ToxPopupMenu>(nullptr);
    copia->SetName(p->Name() + Grid->Name());
    ui::TMenuItem* raiz = p->Items();
    for (int i = 0; i < raiz->Count(); ++i) {
        ui::TMenuItem* o = raiz->Items(i);
        auto* n = new ui::TMenuItem(copia.get());
        n->Caption = o->Caption;
        n->Hint = o->Hint;
        n->OnClick = o->OnClick;
        n->SetTag(o->Tag());
        copia->Items()->Add(n);
    }
    Grid->SetPopupMenu(copia.get());
    Copias().push_back(std::move(copia));
}

void PreparaPopup(TOxCxGrid* Grid) {
    // A personal popup shared with another grid either gets the commands added with the flagged
    // ones disabled, when it has its own OnPopup, or is first replaced by this grid's own copy.
    // Any other popup is simply rebuilt.
    if (PopupPersonalizado(Grid) && PopupCompartilhado(Grid)) {
        if (PopupComOnPopup(Grid)) {
            Grid->MontaPopup(true, true);
        } else {
            DuplicaPopup(Grid);
            Grid->MontaPopup(true, false);
        }
        return;
    }
    Grid->MontaPopup(true, false);
}
