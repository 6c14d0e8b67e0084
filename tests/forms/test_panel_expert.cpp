// The button bar's layout: expected positions worked out by hand from
// w = (width - 5n + 5) div n and lefts 1, 1 + w + 5, ...
#include "framework/controls/cOxButton.h"
#include "framework/forms/cPanelExpert.h"
#include "ui/Forms.h"

#include <gtest/gtest.h>

namespace {

// Bounds of one control as a single value, so a whole row of buttons is checked in one EXPECT_EQ;
// the defaulted operator== compares all four fields.
struct Caixa {
    int left, top, width, height;
    bool operator==(const Caixa&) const = default;
};
// gtest finds this for Caixa, so a failed comparison prints "(left,top widthxheight)" instead of
// raw bytes.
void PrintTo(const Caixa& c, std::ostream* os) {
    *os << "(" << c.left << "," << c.top << " " << c.width << "x" << c.height << ")";
}

class PanelExpert : public ::testing::Test {
protected:
    // Each test starts from a fresh form holding a 250 x 30 panel at the origin; every expected
    // width below derives from that 250 unless the test resizes the panel.
    void SetUp() override {
        ui::EnsureQtApplication();
        form = std::make_unique<ui::TForm>(nullptr);
        painel = new Tc_PanelExpert(form.get());
        painel->SetParent(form.get());
        painel->SetBounds(0, 0, 250, 30);
    }
    TOxBitBtn* botao(int top = 3, int height = 24) {
        auto* b = new TOxBitBtn(form.get());
        // Left 500 and width 75 are never expected values, so finding a button at left 1 with the
        // shared width proves the panel laid it out; only top and height are chosen per call.
        b->SetBounds(500, top, 75, height);
        b->SetParent(painel);
        return b;
    }
    std::vector<Caixa> caixas(const std::vector<ui::TControl*>& cs) {
        std::vector<Caixa> out;
        for (auto* c : cs) out.push_back({c->Left(), c->Top(), c->Width(), c->Height()});
        return out;
    }
    std::unique_ptr<ui::TForm> form;
    Tc_PanelExpert* painel = nullptr;
};

TEST_F(PanelExpert, ButtonsShareTheWidthAndCloseUpWhenOneGoes) {
    auto* a = botao();
    auto* b = botao();
    auto* c = botao();
    // A speed button and a button inside a nested panel are not laid out.
    auto* rapido = new TOxSpeedButton(form.get());
    rapido->SetBounds(7, 7, 20, 20);
    rapido->SetParent(painel);
    auto* interno = new ui::TPanel(form.get());
    interno->SetParent(painel);
    auto* aninhado = new TOxBitBtn(form.get());
    aninhado->SetBounds(9, 9, 30, 20);
    aninhado->SetParent(interno);

    // Three buttons: (250 - 15 + 5) div 3 = 80, lefts 1, 1 + 80 + 5 = 86 and 86 + 85 = 171.
    EXPECT_EQ(caixas({a, b, c}), (std::vector<Caixa>{{1, 3, 80, 24}, {86, 3, 80, 24}, {171, 3, 80, 24}}));
    // Both keep exactly the bounds set above.
    EXPECT_EQ(caixas({rapido, aninhado}), (std::vector<Caixa>{{7, 7, 20, 20}, {9, 9, 30, 20}}));

    delete b;  // (250 - 10 + 5) div 2 = 122
    EXPECT_EQ(caixas({a, c}), (std::vector<Caixa>{{1, 3, 122, 24}, {128, 3, 122, 24}}));

    painel->SetWidth(400);  // (400 - 10 + 5) div 2 = 197
    EXPECT_EQ(caixas({a, c}), (std::vector<Caixa>{{1, 3, 197, 24}, {203, 3, 197, 24}}));
}

TEST_F(PanelExpert, TheFirstButtonOffTheTopGivesItsTopAndHeightToTheRest) {
    // The first button keeps top 0 and height 40; the second is the first with a non-zero top, so
    // its 4 and 22 are copied onto the third and the fourth, the fourth too although its own top
    // is 0. Lefts step by 58 + 5: 1, 64, 127, 190.
    auto* a = botao(0, 40);
    auto* b = botao(4, 22);
    auto* c = botao(10, 30);
    auto* d = botao(0, 18);
    // (250 - 20 + 5) div 4 = 58
    EXPECT_EQ(caixas({a, b, c, d}),
              (std::vector<Caixa>{{1, 0, 58, 40}, {64, 4, 58, 22}, {127, 4, 58, 22}, {190, 4, 58, 22}}));
}

TEST_F(PanelExpert, ANarrowPanelGivesZeroWidthNeverNegative) {
    // The width is set before any button arrives, so each addition lays the buttons out against 5.
    painel->SetWidth(5);
    auto* a = botao();
    auto* b = botao();
    auto* c = botao();
    // (5 - 15 + 5) div 3 is below zero: every button gets width 0, 5 apart.
    EXPECT_EQ(caixas({a, b, c}), (std::vector<Caixa>{{1, 3, 0, 24}, {6, 3, 0, 24}, {11, 3, 0, 24}}));
}

}  // namespace
