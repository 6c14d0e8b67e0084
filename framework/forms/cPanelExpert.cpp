#include "framework/forms/cPanelExpert.h"

#include "framework/controls/cOxButton.h"

#include <vector>

namespace {

bool EhBotao(const ui::TControl* c) {
    return dynamic_cast<const TOxBitBtn*>(c) || c->InheritsFrom(QStringLiteral("TBitBtn"));
}

}  // namespace

ToxPanelExpert::ToxPanelExpert(classes::TComponent* AOwner) : ui::TPanel(AOwner) {}

void ToxPanelExpert::ArrumaBotoes() {
    std::vector<ui::TControl*> botoes;
    for (int i = 0; i < ControlCount(); ++i)
        if (EhBotao(Controls(i))) botoes.push_back(Controls(i));
    const int n = static_cast<int>(botoes.size());
    if (n == 0) return;
    const int w = std::max(0, (Width() - 5 * n + 5) / n);
    int left = 1;
    int top = 0, height = 0;
    bool modelo = false;
    for (ui::TControl* b : botoes) {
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

void ToxPanelExpert::SetBounds(int left, int top, int width, int height) {
    ui::TPanel::SetBounds(left, top, width, height);
    ArrumaBotoes();
}

void ToxPanelExpert::Realign() {
    ui::TPanel::Realign();
    ArrumaBotoes();
}

void ToxPanelExpert::Notification(classes::TComponent* AComponent, classes::TOperation Operation) {
    ui::TPanel::Notification(AComponent, Operation);
    // A button being destroyed has already left the panel; the rest close up.
    if (Operation == classes::opRemove && !(ComponentState() & classes::csDestroying)) ArrumaBotoes();
}
