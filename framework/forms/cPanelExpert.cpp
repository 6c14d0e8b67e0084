/*
 * Lays out a button bar. ArrumaBotoes spreads the direct push-button children at equal widths.
 * AjustaGrupos fits the child panels aligned left or right into the client width, giving up their
 * spare room first and then narrowing their buttons alike. TLargurasNaturais remembers each
 * control's width from before it was narrowed, so that width comes back once there is room.
 * Realign runs AjustaGrupos, then the inherited realign, then ArrumaBotoes. alinhando_ guards
 * against the re-entry that the width changes cause. A new size, a child's realignment and a
 * child's removal all lead back to the layout.
 */
#include "framework/forms/cPanelExpert.h"

#include "framework/controls/cOxButton.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <numeric>

namespace {

// A push button is either a TOxBitBtn or any control whose class inherits, by name, from TBitBtn.
bool EhBotao(const ui::TControl* c) {
    return dynamic_cast<const TOxBitBtn*>(c) || c->InheritsFrom(QStringLiteral("TBitBtn"));
}

// Only visible controls docked left or right take part in the group layout.
bool AoLado(const ui::TControl* c) { return c->Visible() && (c->Align() == ui::alLeft || c->Align() == ui::alRight); }

}  // namespace

int TLargurasNaturais::Natural(const ui::TControl* c) const {
    const auto it = larguras_.find(c);
    // The stored natural width counts only while the control still has the width last applied
    // here. For example, with natural 120 and applied 80, a width of 80 gives 120, but a width of
    // 95 set from elsewhere gives 95.
    return it != larguras_.end() && it->second.aplicada == c->Width() ? it->second.natural : c->Width();
}

void TLargurasNaturais::Aplica(ui::TControl* c, int largura) {
    // Natural is read before the entry is overwritten, so a control narrowed twice keeps its first
    // natural width.
    larguras_[c] = Largura{Natural(c), largura};
    if (c->Width() != largura) c->SetWidth(largura);
}

void TLargurasNaturais::Mantem(const std::vector<ui::TControl*>& vivos) {
    for (auto it = larguras_.begin(); it != larguras_.end();)
        it = std::find(vivos.begin(), vivos.end(), it->first) == vivos.end() ? larguras_.erase(it) : std::next(it);
}

ToxPanelExpert::ToxPanelExpert(classes::TComponent* AOwner) : ui::TPanel(AOwner) {}

void ToxPanelExpert::ArrumaBotoes() {
    std::vector<ui::TControl*> botoes;
    for (int i = 0; i < ControlCount(); ++i)
        if (EhBotao(Controls(i))) botoes.push_back(Controls(i));
    const int n = static_cast<int>(botoes.size());
    if (n == 0) return;
    // n buttons share the width less n-1 gaps of 5. For example, Width 320 and 3 buttons give
    // (320-15+5)/3 = 103, at lefts 1, 109 and 217.
    const int w = std::max(0, (Width() - 5 * n + 5) / n);
    int left = 1;
    int top = 0, height = 0;
    bool modelo = false;
    for (ui::TControl* b : botoes) {
        // Buttons keep their own top and height until the first one whose top is not 0; that one
        // becomes the model for every button after it.
        if (modelo) {
            b->SetBounds(left, top, w, height);
        } else {
            b->SetBounds(left, b->Top(), w, b->Height());
            if (b->Top() != 0) {
                modelo = true;
                top = b->Top();
                height = b->Height();
            }
        }
        left += w + 5;
    }
}

void ToxPanelExpert::AjustaGrupos() {
    struct Grupo {
        ui::TWinControl* painel;
        std::vector<ui::TControl*> botoes;
        int fixo = 0;      // borders and what is not a push button
        int natural = 0;   // the group's own width
        int conteudo = 0;  // what its buttons need, at their own widths
        int largura = 0;
    };
    std::vector<Grupo> grupos;
    std::vector<ui::TControl*> vivos;
    for (int i = 0; i < ControlCount(); ++i) {
        auto* painel = dynamic_cast<ui::TWinControl*>(Controls(i));
        if (!painel || EhBotao(painel) || !AoLado(painel)) continue;
        // fixo starts as the panel's border (outer width minus client width), and natural is the
        // panel's remembered width.
        Grupo g{painel, {}, painel->Width() - painel->ClientRect().width(), larguras_.Natural(painel)};
        vivos.push_back(painel);
        for (int j = 0; j < painel->ControlCount(); ++j) {
            ui::TControl* c = painel->Controls(j);
            if (!AoLado(c)) continue;
            if (EhBotao(c)) {
                g.botoes.push_back(c);
                vivos.push_back(c);
                // Buttons count at their natural widths, so a group narrowed earlier asks for its
                // full room again.
                g.conteudo += larguras_.Natural(c);
            } else {
                g.fixo += c->Width();
            }
        }
        g.conteudo += g.fixo;
        // Any width above the content is spare room that the group can give up first.
        g.largura = std::max(g.natural, g.conteudo);
        grupos.push_back(std::move(g));
    }
    // Runs before the early return, so entries of groups that are gone are dropped as well.
    larguras_.Mantem(vivos);
    if (grupos.empty()) return;
    const int espaco = ClientRect().width();
    const auto soma = [&grupos](int Grupo::*campo) {
        return std::accumulate(grupos.begin(), grupos.end(), 0, [campo](int s, const Grupo& g) { return s + g.*campo; });
    };
    // falta is how far the groups overflow the client width; zero or less means all fit at their
    // widths.
    int falta = soma(&Grupo::largura) - espaco;
    double escala = 1;
    // When the contents fit, each group gives up at most its spare room: the right groups first,
    // from last to first, then the left ones. For example, a falta of 30 against spare rooms of 20
    // and 15 takes 20, then 10.
    if (falta > 0 && soma(&Grupo::conteudo) <= espaco) {
        // The room after the buttons goes, the right groups' first, so the
        // left groups stay where they are as long as they can.
        for (const ui::TAlign lado : {ui::alRight, ui::alLeft})
            for (auto g = grupos.rbegin(); g != grupos.rend() && falta > 0; ++g) {
                if (g->painel->Align() != lado) continue;
                const int cede = std::min(falta, g->largura - g->conteudo);
                g->largura -= cede;
                falta -= cede;
            }
    } else if (falta > 0) {
        const int fixo = soma(&Grupo::fixo);
        const int botoes = soma(&Grupo::conteudo) - fixo;
        // When even the contents do not fit, the buttons share what the fixed parts leave. For
        // example, espaco 300, fixo 60 and buttons of 400 give a scale of 0.6. If the fixed parts
        // alone overflow, the scale is 0.
        if (botoes > 0) escala = std::max(0, espaco - fixo) / double(botoes);
    }
    int sobra = espaco;
    for (Grupo& g : grupos) {
        if (escala < 1) {
            // The narrowed group's width is rebuilt from the truncated button widths, so it
            // matches what the buttons really got.
            g.largura = g.fixo;
            for (ui::TControl* b : g.botoes) {
                const int w = int(larguras_.Natural(b) * escala);
                larguras_.Aplica(b, w);
                g.largura += w;
            }
        } else {
            // With room enough, every button gets its natural width back.
            for (ui::TControl* b : g.botoes) larguras_.Aplica(b, larguras_.Natural(b));
        }
        sobra -= g.largura;
    }
    // What the narrowed buttons leave over goes to the first right group.
    if (escala < 1)
        for (Grupo& g : grupos)
            if (g.painel->Align() == ui::alRight) {
                // The pixels that int() truncation lost go to the first right-aligned group in
                // child order.
                g.largura += std::max(0, sobra);
                break;
            }
    // The panels are sized through Aplica, so their own natural widths are remembered too.
    for (Grupo& g : grupos) larguras_.Aplica(g.painel, g.largura);
}

void ToxPanelExpert::SetBounds(int left, int top, int width, int height) {
    ui::TPanel::SetBounds(left, top, width, height);
    // A new size redistributes the direct buttons across the new width.
    ArrumaBotoes();
}

void ToxPanelExpert::Realign() {
    // Narrowing a group or a button calls back here.
    if (alinhando_) return;
    // The rollback sets alinhando_ back to false on leaving, even when an exception is raised.
    const QScopedValueRollback<bool> alinhando(alinhando_, true);
    // Group widths are settled before the inherited realign places the aligned children, and
    // ArrumaBotoes runs after that.
    AjustaGrupos();
    ui::TPanel::Realign();
    ArrumaBotoes();
}

void ToxPanelExpert::ChildRealigned(ui::TWinControl*) {
    // A group whose buttons were shown, hidden or resized is placed again.
    if (!(ComponentState() & classes::csDestroying)) Realign();
}

void ToxPanelExpert::Notification(classes::TComponent* AComponent, classes::TOperation Operation) {
    ui::TPanel::Notification(AComponent, Operation);
    // A button being destroyed has already left the panel; the rest close up.
    if (Operation == classes::opRemove && !(ComponentState() & classes::csDestroying)) ArrumaBotoes();
}
