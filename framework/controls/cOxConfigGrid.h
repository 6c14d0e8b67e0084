// Saved grid layouts in OXGLO.GLO_CONFIG, shared by both grid families and the
// layout forms: one directory document per base name and group (root DOCUMENT,
// child DEFAULT, one child per entry holding its title) and one row per entry.
// Group 0 is common; the logged user's id holds his own layouts, except for the
// user "ORVEX", who works on group 0.
#pragma once

#include "rtl/Classes.h"
#include "rtl/SysUtils.h"

#include <QList>
#include <QStringList>

using rtl::String;

// A form that wants to know when a saved layout changed one of its grids
// (both grid families tell their owner after applying one).
class IGradeLayoutAlterado {
public:
    virtual ~IGradeLayoutAlterado() = default;
    virtual void LayoutGridAlterado() = 0;
};

// One entry as listed by a directory, in document order.
struct TEntradaGrid {
    String Nome;    // the element's name, spelled as in the directory
    String Titulo;  // the element's text
    int Grupo = 0;
    String Chave() const;  // Grupo + "-" + Nome: a DEFAULT and a menu item's key
};

// What a grid's menus show and apply (common entries, then the user's).
struct TLayoutsGrid {
    QList<TEntradaGrid> Comuns;
    QList<TEntradaGrid> DoUsuario;
    String Default;  // '' when no directory gives one; "DEFAULT": the designed layout
    bool DiretorioUsuarioVazio = true;
    // Set when Default names an entry: its group, name and title ('' when the
    // directory of that group lacks it).
    bool TemEntradaPadrao = false;
    int GrupoPadrao = 0;
    String EntradaPadrao;
    String TituloPadrao;
};

class TConfiguracoesGrid {
public:
    explicit TConfiguracoesGrid(const String& NomeBase) : NomeBase(NomeBase) {}
    String NomeBase;

    static const String kDefault;  // "DEFAULT"

    static bool UsuarioOrvex();
    // The group the logged user's writes go to: 0 for "ORVEX", else UsuarioLogado.
    static int GrupoUsuario();
    static String Chave(int Grupo, const String& Entrada);
    // Splits a key at its first "-"; false when it has none or no number before it.
    static bool SeparaChave(const String& Chave, int& Grupo, String& Entrada);
    // The largest number formed by each name's trailing digits, plus one (1 for none).
    static int ProximoNumero(const QStringList& Nomes);

    String NomeDiretorio() const;  // upper-case base name + "_CONFIG"
    // Name of a new entry numbered after the entries in Nomes; UpperCase as the
    // popup names them, otherwise the base name keeps its case (the editor's).
    String NovaEntrada(const QStringList& Nomes, bool MaiusculasPopup) const;

    // Loads the directory of Grupo into the configuration store: the common one
    // through the provider, the others not (the "ORVEX" user's own is common).
    // An unreadable or absent directory lists nothing and has no DEFAULT.
    QList<TEntradaGrid> CarregaDiretorio(int Grupo, String* Default = nullptr) const;
    void CarregaDiretorioUsuario(QList<TEntradaGrid>* Entradas = nullptr, String* Default = nullptr) const;
    // Common entries, the user's entries and the DEFAULT in force (the user's wins).
    TLayoutsGrid LeLayouts() const;

    // Values of the loaded directory; element names match without regard to case.
    static String Valor(const String& Nome, const String& Padrao = String());
    static void DefineValor(const String& Nome, const String& Texto);
    static void RemoveValor(const String& Nome);

    // Writes, always on a freshly reloaded directory of the logged user's group.
    void EscolheLayout(const String& Chave) const;  // DEFAULT := Chave, saved
    void EscolheOriginal() const;                    // DEFAULT := "DEFAULT", saved only when it changes
    // A new entry saved from a grid's popup: numbered after the user's entries,
    // made DEFAULT and given its title. Returns the entry's name.
    String CriaEntradaPopup(const String& Titulo) const;
    // Closing the list form: DEFAULT := the focused entry's key (none: "DEFAULT");
    // every listed entry's title is set; a directory left on "DEFAULT" is deleted.
    void FechaLista(const QList<TEntradaGrid>& Lista, int Focada) const;
    // Deletes the entry's row and its child of the directory.
    void ExcluiEntrada(const String& Entrada) const;

    // Entry rows: read from a group, read and write in the logged user's group.
    static void LeEntrada(int Grupo, const String& Entrada, rtl::TStream& Stream);
    static void LeEntradaUsuario(const String& Entrada, rtl::TStream& Stream);
    static void GravaEntrada(const String& Entrada, rtl::TStream& Stream);
    // The old single layout: the upper-case base name's row in the user's group.
    void LeLayoutAntigo(rtl::TStream& Stream) const;
};

// A layout stored from a view whose dataset holds more than 1000 records
// carries no sort order; with a sorted column the user is told first.
// True when the sort order must be left out.
bool OrdenacaoForaDoLayout(int Registros, bool TemColunaOrdenada);
extern const String kMensagemOrdenacaoNaoSalva;

// The entry of a list grid: DOCUMENT with TITULO and FIELDS/FIELD NAME="field;width;label;T|F".
QByteArray MontaEntradaLista(const String& Titulo, const QStringList& Campos);
// False when Bytes is no such document.
bool LeEntradaLista(const QByteArray& Bytes, String& Titulo, QStringList& Campos);
