// cUtilDialogos: the generated input dialog, the remembered last values
// (recalled with Ctrl+Q) and the routines that enable controls with their labels.
#pragma once

#include "rtl/Variant.h"
#include "ui/Canvas.h"
#include "ui/Cursors.h"

#include <vector>

namespace classes {
class TComponent;
}
namespace data {
class TClientDataSet;
}
namespace ui {
class TControl;
}

// Asks for one value per label in a modal dialog. Rotulos, CaracteresSenha
// and Padroes are lists separated by ";" matched by position (labels,
// password character of each edit, "#0" or nothing for none, initial texts).
// On "Ok" Valores receives the edits' texts joined by ";" and the result is
// true; otherwise Valores is emptied.
bool InputQueryCampos(const rtl::String& Titulo, const rtl::String& Rotulos, const rtl::String& CaracteresSenha,
                      const rtl::String& Padroes, int Largura, rtl::String& Valores);

// The dialog unit's base: the extent of the 52 letters, width divided by 45.
void GetTamanhoMedioCaractere(ui::TCanvas* Canvas, ui::TSize& Tamanho);

// ------------------------------------------------------ remembered values

// Column sizes of the store; a longer value is cut to VALUE's size.
constexpr int TamanhoNomeCacheValores = 256;
constexpr int TamanhoValorCacheValores = 500;

// Creates the store once; later calls do nothing.
void CriaCacheValores();
// The store (created on first use); it lives until the program ends.
data::TClientDataSet* CacheValores();
void GravaUltimoValor(const rtl::String& NomeForm, const rtl::String& NomeComponente, const rtl::Variant& Valor);
// The remembered value, or '' when there is none.
void LeUltimoValor(const rtl::String& NomeForm, const rtl::String& NomeComponente, rtl::Variant& Valor);

// ------------------------------------------------------ controls

// Draws Texto inside Rect, DX/DY in from its left and top, in the canvas's font over its brush.
void EscreveTextoAlinhado(ui::TCanvas* Canvas, const ui::TRect& Rect, int DX, int DY, const rtl::String& Texto,
                          ui::TAlignment Alinhamento);

// Enable or disable each control (nullptr skipped) and, for data-entry
// controls, the ToxLabel that points to it on the active form.
void HabilitaControles(const std::vector<ui::TControl*>& Controles);
void DesabilitaControles(const std::vector<ui::TControl*>& Controles);
// True when the class name occurs in the list of data-entry classes.
bool EhControleEdicao(const rtl::String& NomeClasse);
// Enables or disables the ToxLabel whose FocusControl is named NomeControle.
// Rotulos holds the labels already seen and Indice the scan position in the
// active form's components, so one call sequence scans the form once.
void HabilitaLabelDoControle(const rtl::String& NomeControle, std::vector<classes::TComponent*>& Rotulos, int& Indice,
                             bool Habilita);
// Sets the screen's cursor and returns the one it replaced.
ui::TCursor SetCursorTela(ui::TCursor Cursor);
