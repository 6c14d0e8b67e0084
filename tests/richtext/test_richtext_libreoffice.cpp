// A memo edited as a user edits it: the framework started as the program
// starts it, the memo cell of the framework's grid double-clicked, one key
// typed in the editor that opens, "Fechar" clicked and the real save box
// answered. LibreOffice reads the memo before and after: the two readings
// differ only in the typed key.
#include "CaixasMensagem.h"
#include "EntradaJanela.h"
#include "IniciaFramework.h"
#include "LibreOffice.h"
#include "framework/controls/cOxDBGrid.h"
#include "framework/forms/uFormEditRich2.h"
#include "framework/services/cOxClientDataSet.h"
#include "richtext/Rtf.h"
#include "ui/Screen.h"

#include <QImage>
#include <QRegularExpression>
#include <QTableView>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>
#include <set>

namespace {

class Lista : public ui::TForm {
    OX_OBJECT(Lista, ui::TForm)
public:
    using ui::TForm::TForm;
};

// Every feature a user's word processor may put in a memo that the editor
// shows or keeps, as WordPad writes them: page, column and section breaks,
// hidden text, highlighted and shaded backgrounds, tab stops, paragraph
// borders, keep with next, capitals, small capitals, double, dotted and
// word underline, letter spacing, outline, shadow and a table row with a
// merged cell.
const char* const kWordPad =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}\r\n"
    "{\\colortbl ;\\red255\\green255\\blue0;\\red0\\green176\\blue80;}\r\n"
    "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
    "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 one\\sect two\\column three\\page four\\par\r\n"
    "\\pard\\pagebb after a page break\\par\r\n"
    "\\pard Visible {\\v hidden text} end\\par\r\n"
    "\\pard\\highlight1 yellow\\highlight0  and {\\chcbpat2 green back}\\par\r\n"
    "\\pard\\tx1440\\tqr\\tx4320 a\\tab b\\tab c\\par\r\n"
    "\\pard\\brdrt\\brdrs\\brdrw10\\brsp20 \\brdrb\\brdrs\\brdrw10\\brsp20 bordered\\par\r\n"
    "\\pard\\keepn kept with next\\par\r\n"
    "\\pard {\\caps caps} {\\scaps small caps} {\\uldb double} {\\uld dotted} {\\ulw word under} "
    "{\\expndtw40 spaced} {\\outl outline} {\\shad shadow}\\par\r\n"
    "\\trowd\\trgaph108\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl A1\\cell B1\\cell C1\\cell\\row\r\n"
    "\\trowd\\trgaph108\\cellx4000\\cellx6000\\pard\\intbl AB2\\cell C2\\cell\\row\r\n"
    "\\pard Last\\par\r\n}\r\n";

// A table as a word processor writes merged cells: two cells merged by
// \clmgf/\clmrg, a cell as wide as two by its \cellx, two merged down by
// \clvmgf/\clvmrg, and a last row whose boundary splits the columns of
// the rows above.
const char* const kTabela =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}\r\n"
    "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
    "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 Before\\par\r\n"
    "\\trowd\\trgaph108\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl A1\\cell B1\\cell C1\\cell\\row\r\n"
    "\\trowd\\trgaph108\\clmgf\\cellx2000\\clmrg\\cellx4000\\cellx6000\\pard\\intbl AB2\\cell\\cell C2\\cell\\row\r\n"
    "\\trowd\\trgaph108\\cellx4000\\cellx6000\\pard\\intbl AB3\\cell C3\\cell\\row\r\n"
    "\\trowd\\trgaph108\\clvmgf\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl A45\\cell B4\\cell C4\\cell\\row\r\n"
    "\\trowd\\trgaph108\\clvmrg\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl\\cell B5\\cell C5\\cell\\row\r\n"
    "\\trowd\\trgaph108\\cellx3000\\cellx6000\\pard\\intbl AB6\\cell BC6\\cell\\row\r\n"
    "\\pard Last\\par\r\n}\r\n";

// WordPad's lists: the old paragraph numbering, a \pn group and a \pntext
// copy of the mark per paragraph, bullets in the Symbol font, a paragraph
// that continues an item, and numbers, each item hanging a quarter inch
// from a half-inch indent.
const char* const kListas =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}"
    "{\\f1\\fnil\\fcharset2 Symbol;}}\r\n"
    "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
    "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 Intro\\par\r\n"
    "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li720\\sa200\\sl276"
    "\\slmult1 item one\\par\r\n"
    "{\\pntext\\f1\\'B7\\tab}item two\\par\r\n"
    "\\pard{\\*\\pn\\pnlvlcont}\\li720\\sa200\\sl276\\slmult1 continued\\par\r\n"
    "\\pard{\\pntext\\f0 1.\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pndec{\\pntxta.}}\r\n"
    "\\fi-360\\li720\\sa200\\sl276\\slmult1 first\\par\r\n"
    "{\\pntext\\f0 2.\\tab}second\\par\r\n"
    "\\pard\\sa200\\sl276\\slmult1 Last\\par\r\n}\r\n";

// The same lists after Enter at the end of "item one" and of "first", "novo"
// and "mais" typed, and "." at the end once the memo is opened again:
// each new item joins its list.
const QByteArray kListasComItensNovos =
    QByteArray(kListas)
        .replace("item one\\par\r\n", "item one\\par\r\n{\\pntext\\f1\\'B7\\tab}novo\\par\r\n")
        .replace("{\\pntext\\f0 2.\\tab}second", "{\\pntext\\f0 2.\\tab}mais\\par\r\n{\\pntext\\f0 3.\\tab}second")
        .replace(" Last\\par", " Last.\\par");
// And after Enter at the end of each list's last item.
const QByteArray kListasComItensNoFim =
    QByteArray(kListas)
        .replace("item two\\par\r\n", "item two\\par\r\n{\\pntext\\f1\\'B7\\tab}novo\\par\r\n")
        .replace("second\\par\r\n", "second\\par\r\n{\\pntext\\f0 3.\\tab}mais\\par\r\n")
        .replace(" Last\\par", " Last.\\par");

// An empty cell and the empty paragraph a section break ends before a
// first table, in the document's default font and size.
const char* const kCelulaVazia =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell"
    "\\pard\\intbl\\cell\\row\\pard after\\par}";
const char* const kSecaoAntesDaTabela =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\sect\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell"
    "\\pard\\intbl\\cell\\row\\pard after\\par}";

// Empty paragraphs in character words other than the text's: bold, italic,
// underlined, blue and large; and in WordPad's language (\lang22) in force,
// where paragraphs without \pard go on in the words of the one before.
const char* const kParagrafoVazio =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue255;}a\\par {\\b\\i\\ul\\cf1\\fs36\\par}b\\par}";
const char* const kIdiomaWordPad =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}\r\n"
    "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
    "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang22 Um\\par\r\n"
    "\\par\r\n"
    "dois\\par\r\n"
    "\\par\r\n"
    "\\par\r\n"
    "Last\\par\r\n}\r\n";

// Character words of empty paragraphs and runs a reader keeps: a hidden
// empty paragraph and cell; a highlight turned off before empty paragraphs
// that go on without \pard; raised and lowered text, double strike,
// accents, animation and vertical text; an empty superscript paragraph.
const char* const kVazioOculto =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard um\\par\\pard\\v\\par\\pard dois\\par"
    "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell\\pard\\intbl\\v\\cell\\row\\pard\\v0 Last\\par}";
const char* const kRealceDesligado =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Calibri;}}{\\colortbl ;\\red255\\green0\\blue0;"
    "\\red255\\green255\\blue0;}\\pard\\f0\\fs22 Um\\par\\highlight2\\par dois\\highlight0\\par\\par tres\\par}";
const char* const kPalavrasDeCaractere =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard {\\up6 alto} {\\dn6 baixo} {\\striked1 duplo} "
    "{\\accdot ponto} {\\animtext2 piscando} {\\horzvert0 vertical}\\par"
    "\\pard{\\up6\\par}{\\dn4\\par}{\\striked1\\par}{\\accdot\\par}{\\animtext2\\par}{\\horzvert0\\par}"
    "\\pard Last\\par}";
const char* const kSobrescritoVazio =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Um\\par\\super\\par\\nosupersub tres\\par}";

// A hidden empty paragraph and cell in Arial 10, and what the user sees
// after typing N in them, or Enter twice in the paragraph: new lines in Arial 10.
#define ANTES_DO_OCULTO "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\plain\\f0\\fs20 First line\\par"
#define DEPOIS_DO_OCULTO "\\pard\\plain\\f0\\fs20 After hidden\\par}"
const char* const kParagrafoOculto = ANTES_DO_OCULTO "\\pard\\plain\\f0\\fs20\\v\\par" DEPOIS_DO_OCULTO;
const char* const kParagrafoOcultoComN = ANTES_DO_OCULTO "\\pard\\plain\\f0\\fs20 N\\par" DEPOIS_DO_OCULTO;
const char* const kParagrafoOcultoComDoisEnter =
    ANTES_DO_OCULTO "\\pard\\plain\\f0\\fs20\\v\\par\\pard\\plain\\f0\\fs20\\par\\pard\\plain\\f0\\fs20\\par" DEPOIS_DO_OCULTO;
#define CELULA_ANTES "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\trowd\\cellx2000\\cellx4000\\pard\\intbl\\plain\\f0\\fs20 c1\\cell"
const char* const kCelulaOculta = CELULA_ANTES "\\pard\\intbl\\plain\\f0\\fs20\\v\\cell\\row" DEPOIS_DO_OCULTO;
const char* const kCelulaOcultaComN = CELULA_ANTES "\\pard\\intbl\\plain\\f0\\fs20 N\\cell\\row" DEPOIS_DO_OCULTO;

// A memo that names no default font: its text without a font is in the
// reader's own default font, not in the first of the table.
const char* const kSemFontePadrao =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}{\\f1 Arial;}}\\pard plain one\\par\\pard two\\par}";
// A later \f0 in such a memo names the first font of the table, the font
// the text before it shows in too (a number the table defines only after
// it names no font yet): both are seen in it, as the "Vista" memos say.
const char* const kF0SemFontePadrao = "{\\rtf1\\f1{\\fonttbl{\\f0 Courier New;}}u\\par\\f0 d\\par}";
const char* const kF0SemFontePadraoComF1 = "{\\rtf1\\ansi\\f1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Courier New;}}"
                                          "\\pard\\fs24 um\\par\\pard\\f0 dois\\par}";
// Text after \plain in such a memo names no font either, and shows in the
// reader's own default, whatever font the words before the table named;
// the text before \plain is seen in the first font of the table.
const char* const kPlainSemFontePadrao =
    "{\\rtf1\\f1{\\fonttbl{\\f0 Courier New;}{\\f1 Arial;}}u\\par\\f0 d\\par\\f1 t\\par\\plain q\\par}";
const char* const kPlainSemFontePadraoVisto =
    "{\\rtf1{\\fonttbl{\\f0 Courier New;}{\\f1 Arial;}}\\f0 u\\par\\f0 d\\par\\f1 t\\par\\plain q.\\par}";
const char* const kPlainSemFontePadraoComFs =
    "{\\rtf1\\ansi\\f1\\fs28{\\fonttbl{\\f0 Courier New;}{\\f1 Arial;}}u\\par\\pard\\plain d\\par}";
const char* const kPlainSemFontePadraoComFsVisto =
    "{\\rtf1\\ansi\\fs28{\\fonttbl{\\f0 Courier New;}{\\f1 Arial;}}\\f0 u\\par\\pard\\plain d.\\par}";
const char* const kPlainSemFontePadraoSemF0 =
    "{\\rtf1\\f1{\\fonttbl{\\f1 Arial;}{\\f3 Times New Roman;}}u\\par\\f3 d\\par\\plain e\\par}";
const char* const kPlainSemFontePadraoSemF0Visto =
    "{\\rtf1{\\fonttbl{\\f1 Arial;}{\\f3 Times New Roman;}}\\f1 u\\par\\f3 d\\par\\plain e.\\par}";
const char* const kF0SemFontePadraoVista =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Courier New;}}\\pard\\f0 u\\par\\pard\\f0 d.\\par}";
const char* const kF0SemFontePadraoComF1Vista = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Courier New;}}"
                                               "\\pard\\f0\\fs24 um\\par\\pard\\f0\\fs24 dois.\\par}";

// Damaged memos a word processor still reads: list items of levels past
// the list's, a colour table inside the list table, a second list override
// table, and a character before the first paragraph with the style sheet
// after it.
const char* const kNiveisForaDaLista =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listtemplateid1"
    "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}"
    "{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}\\fi-360\\li1440}"
    "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
    "\\pard\\ls1\\ilvl12 twelve\\par\\pard\\ls1\\ilvl-1 minus one\\par\\pard Last\\par}";
const char* const kCoresNaListaDeListas =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\colortbl;\\red255\\green0\\blue0;}"
    "{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"
    "\\fi-360\\li720}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
    "\\pard\\ls1 item\\par\\pard {\\cf1 red} Last\\par}";
const char* const kSubstituicoesEmDuasTabelas =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0"
    "\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
    "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}{\\*\\listoverridetable}"
    "\\pard\\ls1 item\\par\\pard Last\\par}";
const char* const kUAntesDoEstilo =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\u65?{\\stylesheet{\\s1\\qc\\sb240 Centred;}}\\pard\\s1 text\\par"
    "\\pard Last\\par}";

// List items that say no indents of their own, of a level past the list's
// and of its level: each takes its level's.
const char* const kItensSemRecuo =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0"
    "\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
    "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
    "\\pard\\ls1\\ilvl12 twelve\\par\\pard\\ls1 plain\\par\\pard Last\\par}";

// A list whose level says no indents: LibreOffice shows its numbers at
// the margin, the text after them.
const char* const kNivelSemRecuos =
    "{\\rtf1{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
    "{\\levelnumbers\\'01;}}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
    "\\pard\\ls1 um\\par\\pard\\ls1 dois\\par\\pard Last\\par}";

// List override tables where they do not belong: inside the colour table,
// and holding a \par.
const char* const kSubstituicoesNasCores =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0"
    "\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
    "{\\colortbl;\\red255\\green0\\blue0;{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}}"
    "\\pard\\ls1 item\\par\\pard {\\cf1 red} Last\\par}";
const char* const kParNasSubstituicoes =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0"
    "\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
    "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}\\par}\\pard\\ls1 item\\par\\pard Last\\par}";

// One list and its override table where readers still find it: after the
// first items (which it does not number), inside the list's own group,
// inside the font table (also in a font's alternative name), inside the
// style sheet, and with a space after \*; and none at all, where no item is
// numbered.
const char* const kListaUm =
    "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
    "{\\levelnumbers\\'01;}\\fi-360\\li720}";
const char* const kSubstituicaoUm = "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}";
const char* const kItens = "\\pard\\ls1 one\\par\\pard\\ls1 two\\par";
const char* const kItensEFim = "\\pard\\ls1 three\\par\\pard Last\\par}";
const QByteArray kSubstituicoesDepoisDoTexto = QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}") + kListaUm +
                                               "\\listid1}}" + kItens + kSubstituicaoUm + kItensEFim;
const QByteArray kSubstituicoesNaLista = QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}") + kListaUm +
                                         kSubstituicaoUm + "\\listid1}}" + kItens + kItensEFim;
const QByteArray kSubstituicoesNasFontes = QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}") + kSubstituicaoUm +
                                           "}" + kListaUm + "\\listid1}}" + kItens + kItensEFim;
const QByteArray kSubstituicoesNoEstilo = QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}") +
                                          kSubstituicaoUm + "}" + kListaUm + "\\listid1}}" + kItens + kItensEFim;
const QByteArray kSemSubstituicoes =
    QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}") + kListaUm + "\\listid1}}" + kItens + kItensEFim;
const QByteArray kEspacoDepoisDaEstrela = QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}") + kListaUm +
                                          "\\listid1}}{\\* \\listoverridetable{\\listoverride\\listid1"
                                          "\\listoverridecount0\\ls1}}" + kItens + kItensEFim;
// And as damaged memos hold it: after \* with more white space and a line
// break; inside the style sheet after the first items; inside the
// document's information, before the text and after the first items; and
// inside a font's entry, before its name and inside the name.
const QByteArray kBrancosDepoisDaEstrela = QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}") + kListaUm +
                                           "\\listid1}}{\\*  \r\n \\listoverridetable{\\listoverride\\listid1"
                                           "\\listoverridecount0\\ls1}}" + kItens + kItensEFim;
const QByteArray kSubstituicoesNoEstiloDepoisDoTexto = QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}") +
                                                       kListaUm + "\\listid1}}" + kItens +
                                                       "{\\stylesheet{\\s0 Normal;}" + kSubstituicaoUm + "}" + kItensEFim;
const QByteArray kSubstituicoesNasInformacoes = QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}") + kListaUm +
                                                "\\listid1}}{\\info{\\title T}" + kSubstituicaoUm + "}" + kItens + kItensEFim;
const QByteArray kSubstituicoesNasInformacoesDepoisDoTexto = QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}") +
                                                             kListaUm + "\\listid1}}" + kItens + "{\\info{\\title T}" +
                                                             kSubstituicaoUm + "}" + kItensEFim;
const QByteArray kSubstituicoesNaEntradaDaFonte = QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil") +
                                                  kSubstituicaoUm + "Arial;}}" + kListaUm + "\\listid1}}" + kItens + kItensEFim;
const QByteArray kSubstituicoesNoNomeAlternativo = QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil{\\*\\falt ") +
                                                  kSubstituicaoUm + "}Arial;}}" + kListaUm + "\\listid1}}" + kItens + kItensEFim;
const QByteArray kSubstituicoesNoNomeDaFonte = QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Ari") +
                                               kSubstituicaoUm + "al;}}" + kListaUm + "\\listid1}}" + kItens + kItensEFim;
// An \ls in a group apart from the override that names the list: word
// processors number nothing with it.
const QByteArray kLsForaDaSubstituicao = QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}") + kListaUm +
                                         "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0}{\\ls1}}" +
                                         kItens + kItensEFim;

// Optional groups with a space after \*: readers take the space for text
// and skip the rest of one whose word they do not know.
const char* const kGrupoDesconhecidoComEspaco =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\* \\generator G 1.0;}\\pard a{\\* \\x b}c "
    "{\\* \\bkmkstart m}d{\\* \\bkmkend m} e{\\* \\y {\\z f}}g\\par\\pard Last\\par}";
// And before a word they know that opens nothing, a character, text or
// nothing: the group is an ordinary one, its words apply and its text shows.
const char* const kGrupoComEspacoComum =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard a{\\* \\b x}b\\par"
    " a{\\* \\i\\ul x}b\\par a{\\* \\v x}b\\par a{\\* \\field{\\*\\fldinst HYPERLINK \"http://x.y/\"}{\\fldrslt y}}b\\par"
    " a{\\* \\u66 x}b\\par a{\\* \\'41x}b\\par a{\\* }b{\\* x}c{\\* \\x d}e\\par\\pard Last\\par}";

// Old list groups with a space after \*: readers take the space for text
// and the list for the paragraphs after it, up to the next \pard.
const char* const kPnComEspaco =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fnil\\fcharset2 Symbol;}}"
    "\\pard\\fi-200\\li200\\f0\\fs20{\\pntext\\f1\\'B7\\tab}um{\\* \\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\par"
    "{\\pntext\\f1\\'B7\\tab}dois\\par\\pard tres\\par\\pard dec{\\* \\pn\\pnlvlbody\\pndec}\\par quatro\\par"
    "\\pard Last\\par}";

// Groups with a space after \* at a paragraph's start: old list groups,
// a bookmark and groups no reader knows. Word processors take the space for
// text apart from the text after it, and keep the paragraph's indents and
// spacing as they stand at the group, the words after it being the next
// paragraphs' (an alignment word after it gives them to this one too).
const char* const kEstrelaComEspacoNoParagrafo =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fnil\\fcharset2 Symbol;}}"
    "\\pard{\\pntext\\f1\\'B7\\tab}{\\* \\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li720 item one\\par"
    "{\\pntext\\f1\\'B7\\tab}item two\\par"
    "\\pard{\\* \\pn\\pnlvlbody\\pndec}\\li300\\sa100 um\\par dois\\par"
    "\\pard\\li300{\\* \\pn\\pnlvlbody\\pndec} tres\\par quatro\\par"
    "\\pard{\\* \\bkmkstart m}\\li300 cinco\\par"
    "\\pard\\li200{\\* \\x}\\li300 seis{\\* \\y}\\li400 b\\par"
    "\\pard{\\* \\x}\\li300 sete{\\* \\y}\\qc\\ri300 b\\par"
    "\\pard Last\\par}";

// A memo as the user sees it with "." typed at its end: old numbered
// lists that say no start start at 1, as the editor shows them and
// WordPad counts (LibreOffice would count from 0).
QByteArray DesdeUm(const char* memo) {
    return QByteArray(memo).replace("\\pndec}", "\\pndec\\pnstart1}").replace("Last\\par}", "Last.\\par}");
}
const QByteArray kPnComEspacoVisto = DesdeUm(kPnComEspaco),
                 kEstrelaComEspacoNoParagrafoVisto = DesdeUm(kEstrelaComEspacoNoParagrafo);

// Damaged memos that say something before the font table, and the memo
// as the user sees each with the "." typed: a byte of a code page, where
// the table gives the default font a Cyrillic character set, is the code
// page's (LibreOffice shows it so) in the default font the memo named before
// it; a font number the table defines only after it names no font yet, so
// the text is in the default font.
const char* const kByteAntesDasFontes =
    "{\\rtf1\\ansi\\deff0\\'e0{\\fonttbl{\\f0\\fcharset204 Arial;}}\\pard\\f0\\'e0 b\\par\\pard Last\\par}";
const char* const kByteAntesDasFontesVisto =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}\\pard\\f0\\u224?\\u1072? b\\par\\pard Last.\\par}";
const char* const kFonteAntesDasFontes =
    "{\\rtf1\\ansi\\deff0\\f1 x{\\fonttbl{\\f0 Arial;}{\\f1 Tahoma;}}\\pard y\\par\\pard Last\\par}";
const char* const kFonteAntesDasFontesVista =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Tahoma;}}\\pard\\f0 xy\\par\\pard Last.\\par}";

// Which cell covers each place of a table's grid, told by the top left
// place of that cell (-1 where a row ends before it): computed from the
// memo's row definitions alone. The grid's columns end at every \cellx of
// any row; a cell spans the columns from the one before it to its own
// boundary, a \clmrg cell joins the cell before it and a \clvmrg cell the
// cell above of the same columns.
std::vector<std::vector<std::pair<int, int>>> CelulasDoMemo(const QByteArray& memo) {
    struct Celula {
        int borda;
        bool junta, abaixo;
    };
    std::vector<std::vector<Celula>> linhas;
    std::set<int> bordas;
    const QRegularExpression palavra(QStringLiteral("\\\\(trowd|clmrg|clvmrg|cellx)(-?\\d+)?"));
    bool junta = false, abaixo = false;
    for (auto it = palavra.globalMatch(QString::fromLatin1(memo)); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(1) == "trowd") linhas.emplace_back();
        else if (m.captured(1) == "clmrg") junta = true;
        else if (m.captured(1) == "clvmrg") abaixo = true;
        else {
            linhas.back().push_back({m.captured(2).toInt(), junta, abaixo});
            bordas.insert(m.captured(2).toInt());
            junta = abaixo = false;
        }
    }
    const std::vector<int> grade(bordas.begin(), bordas.end());
    std::vector<std::vector<std::pair<int, int>>> dono(linhas.size(), std::vector<std::pair<int, int>>(grade.size(), {-1, -1}));
    for (size_t l = 0; l < linhas.size(); ++l) {
        int inicio = 0;
        for (const Celula& c : linhas[l]) {
            const int fim = int(std::find(grade.begin(), grade.end(), c.borda) - grade.begin());
            const bool juntaAnterior = c.junta && inicio > 0;
            std::pair<int, int> d = juntaAnterior ? dono[l][inicio - 1] : std::pair{int(l), inicio};
            if (c.abaixo && l > 0 && !juntaAnterior) {
                const auto acima = dono[l - 1][inicio];
                const bool mesmas = acima.second == inicio && (fim + 1 == int(grade.size()) || dono[l - 1][fim + 1] != acima) &&
                                    dono[l - 1][fim] == acima;
                if (mesmas) d = acima;
            }
            for (int k = inicio; k <= fim; ++k) dono[l][k] = d;
            inicio = fim + 1;
        }
    }
    return dono;
}

class RichLidoPeloLibreOffice : public ::testing::Test {
protected:
    void SetUp() override { teste::IniciaFrameworkComoPrograma(); }

    // The memo as the user leaves it: a list of two records whose second
    // holds `memo`, its memo cell double-clicked, "." typed in the editor
    // at the end of the text `alvo` (reached by Ctrl+End, or by a click
    // in `alvo`'s line below the middle of the text `coluna` and End),
    // "Fechar" clicked and the save question answered with OK.
    // `teclas`, when given, are typed instead of the ".".
    QByteArray EditaComoUsuario(const QByteArray& memo, const QString& pasta, const char* alvo = nullptr,
                                const char* coluna = nullptr, const std::function<void(QWidget*)>& teclas = {}) {
        Lista form(nullptr);
        form.SetName("FormaMemos");
        form.SetBounds(0, 0, 560, 260);
        auto* ds = new TOxClientDataSet(&form);
        ds->SetName("CDS_Memo_");
        ds->FieldDefs().Add("CODIGO", data::ftInteger);
        ds->FieldDefs().Add("OBS", data::ftMemo);
        ds->CreateDataSet();
        ds->FieldByName("OBS")->SetDisplayLabel(QString::fromUtf8("Observação"));
        for (int i = 1; i <= 2; ++i) {
            ds->Append();
            ds->FieldByName("CODIGO")->SetAsInteger(i);
            static_cast<data::TBlobField*>(ds->FieldByName("OBS"))->SetAsBytes(i == 2 ? memo : QByteArray("{\\rtf1 outro}"));
            ds->Post();
        }
        ds->First();
        auto* fonte = new data::TDataSource(&form);
        fonte->SetDataSet(ds);
        auto* grid = new TOxDBGrid(&form);
        grid->SetName("Gr_Memos");
        grid->SetParent(&form);
        grid->SetBounds(8, 8, 540, 200);
        grid->BeginLoading();
        grid->Loaded();
        grid->SetDataSource(fonte);
        form.Show();
        QCoreApplication::processEvents();
        auto* vista = static_cast<QTableView*>(grid->Handle());
        teste::DuploCliqueJanela(vista->viewport(), vista->visualRect(vista->model()->index(1, 1)).center());
        TFormEditRich* editor = nullptr;
        for (int i = 0; i < ui::Screen->FormCount(); ++i)
            if (auto* e = dynamic_cast<TFormEditRich*>(ui::Screen->Forms(i))) editor = e;
        if (!editor) {
            ADD_FAILURE() << "the double click opened no editor";
            return {};
        }
        EXPECT_EQ(ds->FieldByName("CODIGO")->AsInteger(), 2);
        editor->Handle()->activateWindow();
        QWidget* w = editor->oxDBRichEdit->Handle();
        w->setFocus();
        QCoreApplication::processEvents();
        const QTextDocument& doc = editor->oxDBRichEdit->Document();
        verificaOsNumeros(doc, static_cast<QTextEdit*>(w));
        if (memo == kWordPad) verificaOQueOEditorMostra(doc);
        // What is said before the font table shows as the memo the user sees says it.
        for (const auto& [antes, texto] : {std::pair{kByteAntesDasFontes, QString::fromUtf8("àа b")},
                                           std::pair{kFonteAntesDasFontes, QStringLiteral("xy")}})
            if (memo == antes) {
                EXPECT_EQ(doc.begin().text(), texto);
                for (auto it = doc.begin().begin(); !it.atEnd(); ++it)
                    EXPECT_EQ(it.fragment().charFormat().fontFamilies().toStringList(), QStringList{"Arial"});
            }
        if (coluna) verificaAsCelulas(doc, memo, static_cast<QTextEdit*>(w));
        // Old numbered lists that say no start show 1 first.
        for (const auto& [semInicio, primeiro] : {std::pair{kPnComEspaco, "quatro"},
                                                  std::pair{kEstrelaComEspacoNoParagrafo, "dois"},
                                                  std::pair{kEstrelaComEspacoNoParagrafo, "quatro"}})
            if (memo == semInicio) {
                const QTextBlock b = doc.find(primeiro).block();
                EXPECT_TRUE(b.textList() && b.textList()->itemText(b) == "1") << primeiro;
            }
        if (teclas) {
            teclas(w);
        } else if (coluna) {
            auto* edit = static_cast<QTextEdit*>(w);
            const QTextCursor a = doc.find(alvo), c = doc.find(coluna);
            if (a.isNull() || c.isNull()) {
                ADD_FAILURE() << "the editor shows no " << alvo << " or " << coluna;
                return {};
            }
            const QPoint ponto(edit->cursorRect(c).center().x(), edit->cursorRect(a).center().y());
            teste::CliqueJanela(edit->viewport(), ponto);
            teste::TeclaJanela(w, Qt::Key_End);
            teste::TeclaJanela(w, Qt::Key_Period, ".");
        } else {
            teste::TeclaJanela(w, Qt::Key_End, {}, Qt::ControlModifier);
            teste::TeclaJanela(w, Qt::Key_Period, ".");
        }
        editor->SetBounds(0, 0, 520, 480);
        QCoreApplication::processEvents();
        editor->Handle()->grab().save(pasta + "/editor.png");
        {
            teste::LeitorCaixas caixas;
            teste::CliqueJanela(editor->Bo_Fechar);
            EXPECT_EQ(caixas.Textos, QStringList{QString::fromUtf8("Deseja Salvar as Alterações???")});
        }
        EXPECT_FALSE(editor->Handle()->isVisible());
        const QByteArray salvo = static_cast<data::TBlobField*>(ds->FieldByName("OBS"))->AsBytes();
        ds->Cancel();
        delete editor;
        return salvo;
    }

    // Each place of the table shows the cell the memo's row definitions
    // give it, spanning the columns and rows they span, and the first row's
    // cells, \cellx2000 apart, lie 2000 twips (133 px at 96 dpi) apart.
    static void verificaAsCelulas(const QTextDocument& doc, const QByteArray& memo, QTextEdit* edit) {
        const int a1 = edit->cursorRect(doc.find("A1")).left(), b1 = edit->cursorRect(doc.find("B1")).left(),
                  c1 = edit->cursorRect(doc.find("C1")).left();
        EXPECT_NEAR(b1 - a1, 2000 / 15, 2);
        EXPECT_NEAR(c1 - b1, 2000 / 15, 2);
        const auto esperado = CelulasDoMemo(memo);
        const QTextTable* tabela = nullptr;
        for (QTextFrame* f : doc.rootFrame()->childFrames())
            if ((tabela = qobject_cast<QTextTable*>(f))) break;
        ASSERT_NE(tabela, nullptr);
        ASSERT_EQ(size_t(tabela->rows()), esperado.size());
        ASSERT_EQ(size_t(tabela->columns()), esperado[0].size());
        for (int l = 0; l < tabela->rows(); ++l)
            for (int c = 0; c < tabela->columns(); ++c) {
                if (esperado[l][c].first < 0) continue;  // past the row's last cell
                const QTextTableCell cel = tabela->cellAt(l, c);
                EXPECT_EQ(std::pair(cel.row(), cel.column()), esperado[l][c]) << "row " << l << " column " << c;
            }
    }

    // Each list item the editor shows has its number in sight: pixels
    // other than the background left of the item's text, on its line, and
    // none on the viewport's edge, where a number would be cut.
    static void verificaOsNumeros(const QTextDocument& doc, QTextEdit* edit) {
        const QImage tela = edit->viewport()->grab().toImage();
        const QColor fundo = edit->viewport()->palette().color(QPalette::Base);
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            if (!b.textList() || QTextCursor(b).currentTable()) continue;
            const QRect texto = edit->cursorRect(QTextCursor(b)) & tela.rect();
            if (texto.isEmpty()) continue;  // not in sight
            bool visto = false, cortado = false;  // left of the caret's place at the text's start
            for (int y = texto.top(); y <= texto.bottom(); ++y)
                for (int x = 0; x < texto.center().x() - 2; ++x)
                    if (QColor(tela.pixel(x, y)) != fundo) {
                        visto = true;
                        cortado = cortado || x == 0;
                    }
            EXPECT_TRUE(visto && !cortado) << "the number of \"" << b.text().toStdString() << "\" is "
                                           << (visto ? "cut by the edge" : "not in sight");
        }
    }

    // The editor shows what it can: hidden text hidden, the backgrounds, the
    // dotted underline, the tab stops and the page break.
    static void verificaOQueOEditorMostra(const QTextDocument& doc) {
        EXPECT_FALSE(doc.toPlainText().contains("hidden text"));
        EXPECT_TRUE(doc.toPlainText().contains("Visible"));
        const QTextCursor amarelo = doc.find("yellow");
        ASSERT_FALSE(amarelo.isNull());
        EXPECT_EQ(amarelo.charFormat().background().color(), QColor(255, 255, 0));
        const QTextCursor pontos = doc.find("dotted");
        ASSERT_FALSE(pontos.isNull());
        EXPECT_EQ(pontos.charFormat().underlineStyle(), QTextCharFormat::DotLine);
        EXPECT_EQ(doc.find("a\tb").block().blockFormat().tabPositions().size(), 2);
        const QTextBlock quatro = doc.find("four").block();
        EXPECT_TRUE((quatro.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) ||
                    (quatro.previous().blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter));
    }
};

// The lines of `antes` and `depois` around their first difference.
std::string Diferenca(const QStringList& antes, const QStringList& depois) {
    qsizetype i = 0;
    while (i < antes.size() && i < depois.size() && antes[i] == depois[i]) ++i;
    if (i == antes.size() && i == depois.size()) return {};
    std::string r = "first difference at line " + std::to_string(i) + "\n";
    for (qsizetype k = std::max<qsizetype>(0, i - 2); k < std::min(antes.size(), i + 3); ++k)
        r += "  before: " + antes[k].toStdString() + "\n";
    for (qsizetype k = std::max<qsizetype>(0, i - 2); k < std::min(depois.size(), i + 3); ++k)
        r += "  after:  " + depois[k].toStdString() + "\n";
    return r;
}

}  // namespace

// One memo as WordPad writes it, one as LibreOffice writes it from a flat
// ODF text that holds the same features and a heading, lists, a picture,
// strikeout, super- and subscripts, colours, fonts, alignment and several
// scripts, a table of merged cells with the key typed in a merged one (and
// in another, then once more after the memo is opened again), and WordPad's
// lists; an empty cell and the paragraph a section break ends before a
// first table; empty paragraphs and cells in character words of their own,
// as typed, as LibreOffice writes them and in WordPad's language; a memo
// that names no default font, and damaged ones; character words of empty
// paragraphs and runs the editor shows or keeps.
TEST_F(RichLidoPeloLibreOffice, OneKeyAndOkChangeNothingElseOfTheMemo) {
    if (teste::CaminhoSoffice().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed; scripts/setup.sh installs it";
    const QString pasta = teste::PastaSaida("intocado");
    // vazios.fodt: an empty paragraph in 18 pt bold blue Liberation Sans and
    // an empty cell in 9 pt italic Liberation Mono.
    const QStringList rtfLo = teste::ConverteVariosComLibreOffice(
        {QStringLiteral(PASTA_FONTES "/intocado.fodt"), QStringLiteral(PASTA_FONTES "/vazios.fodt")}, "rtf", "rtf", pasta);
    ASSERT_EQ(rtfLo.size(), 2);
    QFile arq(rtfLo[0]), vazios(rtfLo[1]);
    ASSERT_TRUE(arq.open(QIODevice::ReadOnly));
    ASSERT_TRUE(vazios.open(QIODevice::ReadOnly));
    struct Caso {
        QString nome;
        QByteArray memo;
        const char* alvo;    // the text the key ends
        const char* coluna;  // where it is clicked; nullptr: Ctrl+End
        bool deNovo = false;  // the saved memo opened again and "." typed after Ctrl+End
        // Other keys than the ".", and the memo as the user then sees it,
        // which LibreOffice reads in place of the memo before.
        std::function<void(QWidget*)> teclas = {};
        const char* esperado = nullptr;
    };
    // Ctrl+Home, the keys that reach a hidden empty paragraph or cell, and what is typed there.
    const auto noOculto = [](std::vector<std::pair<int, QString>> chega, std::vector<std::pair<int, QString>> digita) {
        return [chega, digita](QWidget* w) {
            teste::TeclaJanela(w, Qt::Key_Home, {}, Qt::ControlModifier);
            for (const auto& [tecla, texto] : chega) teste::TeclaJanela(w, tecla, texto);
            for (const auto& [tecla, texto] : digita) teste::TeclaJanela(w, tecla, texto);
        };
    };
    // Ctrl+Home, then per step: Down so many times, End, Enter and the text typed.
    const auto itensNovos = [](std::vector<std::pair<int, QString>> passos) {
        return [passos](QWidget* w) {
            teste::TeclaJanela(w, Qt::Key_Home, {}, Qt::ControlModifier);
            for (const auto& [abaixo, texto] : passos) {
                for (int i = 0; i < abaixo; ++i) teste::TeclaJanela(w, Qt::Key_Down);
                teste::TeclaJanela(w, Qt::Key_End);
                teste::TeclaJanela(w, Qt::Key_Return, "\r");
                for (const QChar ch : texto) teste::TeclaJanela(w, Qt::Key_A + (ch.unicode() - 'a'), ch);
            }
        };
    };
    const std::vector<std::pair<int, QString>> abaixo{{Qt::Key_Down, {}}},
        celulaAoLado{{Qt::Key_Right, {}}, {Qt::Key_End, {}}, {Qt::Key_Right, {}}}, letraN{{Qt::Key_N, "N"}},
        doisEnter{{Qt::Key_Return, "\r"}, {Qt::Key_Return, "\r"}};
    const std::vector<Caso> casos{{"wordpad", kWordPad, "Last", nullptr},
                                  {"libreoffice", arq.readAll(), "Last", nullptr},
                                  {"tabela", kTabela, "AB2", "B1"},
                                  {"outra-celula", kTabela, "B5", "B5", true},
                                  {"listas", kListas, "Last", nullptr},
                                  {"celula-vazia", kCelulaVazia, "after", nullptr},
                                  {"secao-antes-da-tabela", kSecaoAntesDaTabela, "after", nullptr},
                                  {"paragrafo-vazio", kParagrafoVazio, "b", nullptr},
                                  {"vazios-libreoffice", vazios.readAll(), "Fim", nullptr},
                                  {"idioma-wordpad", kIdiomaWordPad, "Last", nullptr},
                                  {"sem-fonte-padrao", kSemFontePadrao, "two", nullptr},
                                  {"f0-sem-fonte-padrao", kF0SemFontePadrao, nullptr, nullptr, false, {},
                                   kF0SemFontePadraoVista},
                                  {"f0-sem-fonte-padrao-com-f1", kF0SemFontePadraoComF1, nullptr, nullptr, false, {},
                                   kF0SemFontePadraoComF1Vista},
                                  {"plain-sem-fonte-padrao", kPlainSemFontePadrao, nullptr, nullptr, false, {},
                                   kPlainSemFontePadraoVisto},
                                  {"plain-sem-fonte-padrao-com-fs", kPlainSemFontePadraoComFs, nullptr, nullptr, false, {},
                                   kPlainSemFontePadraoComFsVisto},
                                  {"plain-sem-fonte-padrao-sem-f0", kPlainSemFontePadraoSemF0, nullptr, nullptr, false, {},
                                   kPlainSemFontePadraoSemF0Visto},
                                  {"niveis-fora-da-lista", kNiveisForaDaLista, "Last", nullptr},
                                  {"cores-na-lista-de-listas", kCoresNaListaDeListas, "Last", nullptr},
                                  {"u-antes-do-estilo", kUAntesDoEstilo, "Last", nullptr},
                                  {"duas-tabelas-de-substituicao", kSubstituicoesEmDuasTabelas, "Last", nullptr},
                                  {"itens-sem-recuo", kItensSemRecuo, "Last", nullptr},
                                  {"nivel-sem-recuos", kNivelSemRecuos, "Last", nullptr},
                                  {"substituicoes-nas-cores", kSubstituicoesNasCores, "Last", nullptr},
                                  {"par-nas-substituicoes", kParNasSubstituicoes, "Last", nullptr},
                                  {"substituicoes-depois-do-texto", kSubstituicoesDepoisDoTexto, "Last", nullptr},
                                  {"substituicoes-na-lista", kSubstituicoesNaLista, "Last", nullptr},
                                  {"substituicoes-nas-fontes", kSubstituicoesNasFontes, "Last", nullptr},
                                  {"substituicoes-no-estilo", kSubstituicoesNoEstilo, "Last", nullptr},
                                  {"espaco-depois-da-estrela", kEspacoDepoisDaEstrela, "Last", nullptr},
                                  {"brancos-depois-da-estrela", kBrancosDepoisDaEstrela, "Last", nullptr},
                                  {"substituicoes-no-estilo-depois-do-texto", kSubstituicoesNoEstiloDepoisDoTexto, "Last", nullptr},
                                  {"substituicoes-nas-informacoes", kSubstituicoesNasInformacoes, "Last", nullptr},
                                  {"substituicoes-nas-informacoes-depois-do-texto", kSubstituicoesNasInformacoesDepoisDoTexto,
                                   "Last", nullptr},
                                  {"substituicoes-na-entrada-da-fonte", kSubstituicoesNaEntradaDaFonte, "Last", nullptr},
                                  {"substituicoes-no-nome-da-fonte", kSubstituicoesNoNomeDaFonte, "Last", nullptr},
                                  {"substituicoes-no-nome-alternativo", kSubstituicoesNoNomeAlternativo, "Last", nullptr},
                                  {"sem-substituicoes", kSemSubstituicoes, "Last", nullptr},
                                  {"ls-fora-da-substituicao", kLsForaDaSubstituicao, "Last", nullptr},
                                  {"itens-novos-nas-listas", kListas, nullptr, nullptr, true,
                                   itensNovos({{1, "novo"}, {3, "mais"}}), kListasComItensNovos.constData()},
                                  {"itens-no-fim-das-listas", kListas, nullptr, nullptr, true,
                                   itensNovos({{2, "novo"}, {3, "mais"}}), kListasComItensNoFim.constData()},
                                  {"pn-com-espaco", kPnComEspaco, nullptr, nullptr, false, {}, kPnComEspacoVisto.constData()},
                                  {"estrela-com-espaco-no-paragrafo", kEstrelaComEspacoNoParagrafo, nullptr, nullptr, false, {},
                                   kEstrelaComEspacoNoParagrafoVisto.constData()},
                                  {"grupo-desconhecido-com-espaco", kGrupoDesconhecidoComEspaco, "Last", nullptr},
                                  {"grupo-com-espaco-comum", kGrupoComEspacoComum, "Last", nullptr},
                                  {"byte-antes-das-fontes", kByteAntesDasFontes, nullptr, nullptr, false, {},
                                   kByteAntesDasFontesVisto},
                                  {"fonte-antes-das-fontes", kFonteAntesDasFontes, nullptr, nullptr, false, {},
                                   kFonteAntesDasFontesVista},
                                  {"vazio-oculto", kVazioOculto, "Last", nullptr},
                                  {"realce-desligado", kRealceDesligado, "tres", nullptr},
                                  {"palavras-de-caractere", kPalavrasDeCaractere, "Last", nullptr},
                                  {"sobrescrito-vazio", kSobrescritoVazio, "tres", nullptr},
                                  {"digitado-no-oculto", kParagrafoOculto, nullptr, nullptr, false,
                                   noOculto(abaixo, letraN), kParagrafoOcultoComN},
                                  {"digitado-na-celula-oculta", kCelulaOculta, nullptr, nullptr, false,
                                   noOculto(celulaAoLado, letraN), kCelulaOcultaComN},
                                  {"enter-no-oculto", kParagrafoOculto, nullptr, nullptr, false,
                                   noOculto(abaixo, doisEnter), kParagrafoOcultoComDoisEnter}};
    QStringList antes, depois;
    for (const Caso& caso : casos) {
        QFile a(pasta + '/' + caso.nome + "-antes.rtf");
        ASSERT_TRUE(a.open(QIODevice::WriteOnly));
        a.write(caso.esperado ? QByteArray(caso.esperado) : caso.memo);
        antes << a.fileName();
    }
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome.toStdString());
        QDir().mkpath(pasta + '/' + caso.nome);
        QByteArray salvo = EditaComoUsuario(caso.memo, pasta + '/' + caso.nome, caso.alvo, caso.coluna, caso.teclas);
        ASSERT_FALSE(salvo.isEmpty());
        if (caso.deNovo) {
            const QByteArray primeiro = salvo;
            salvo = EditaComoUsuario(salvo, pasta + '/' + caso.nome);
            ASSERT_FALSE(salvo.isEmpty());
            // The second save is the first with the typed "." and nothing else.
            qsizetype k = 0;
            while (k < primeiro.size() && k < salvo.size() && primeiro[k] == salvo[k]) ++k;
            EXPECT_EQ(QByteArray(salvo).remove(k, 1).toStdString(), primeiro.toStdString());
            EXPECT_EQ(salvo.mid(k, 1), ".");
        }
        if (caso.coluna) {
            // Each row keeps its definition as the memo gives it.
            qsizetype onde = 0;
            for (const QString& linha : QString::fromLatin1(caso.memo).split("\\row")) {
                const QRegularExpressionMatch def =
                    QRegularExpression(QStringLiteral("\\\\trowd.*\\\\cellx\\d+")).match(linha);
                if (!def.hasMatch()) continue;
                const qsizetype em = salvo.indexOf(def.captured().toLatin1(), onde);
                EXPECT_GE(em, 0) << def.captured().toStdString();
                if (em >= 0) onde = em;
            }
        }
        // An optional table stays one, as word processors that skip it want.
        if (QString::fromLatin1(caso.memo).contains(QRegularExpression(QStringLiteral("\\{\\\\\\*\\s*\\\\listoverridetable")))) {
            EXPECT_TRUE(salvo.contains("{\\*\\listoverridetable")) << salvo.toStdString();
        }
        // Saved again unchanged, the memo stays as it is.
        {
            QTextDocument relido;
            richtext::CarregaRtf(salvo, relido);
            EXPECT_EQ(richtext::DocumentoParaRtf(relido).toStdString(), salvo.toStdString());
        }
        QFile d(pasta + '/' + caso.nome + "-depois.rtf");
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        d.write(salvo);
        depois << d.fileName();
    }
    // Before and after in one run of LibreOffice.
    const QStringList lidos = teste::ConverteVariosComLibreOffice(antes + depois, "fodt", "fodt", pasta + "/lido");
    const qsizetype n = qsizetype(casos.size());
    ASSERT_EQ(lidos.size(), 2 * n);
    for (qsizetype i = 0; i < n; ++i) {
        SCOPED_TRACE(casos[i].nome.toStdString());
        QStringList a = teste::DocumentoFodt(lidos[i]);
        const QStringList b = teste::DocumentoFodt(lidos[n + i]);
        ASSERT_FALSE(a.isEmpty());
        for (const auto& [linhas, caminho] : {std::pair{a, lidos[i]}, std::pair{b, lidos[n + i]}}) {
            QFile t(caminho + ".linhas");  // to read when they differ
            if (t.open(QIODevice::WriteOnly)) t.write(linhas.join('\n').toUtf8());
        }
        // Override tables moved on saving, and old list groups said once per
        // list, give LibreOffice no list style the memo did not have.
        const auto estilosDeLista = [](const QString& caminho) {
            QFile f(caminho);
            return f.open(QIODevice::ReadOnly) ? f.readAll().count("<text:list-style ") : -1;
        };
        EXPECT_LE(estilosDeLista(lidos[n + i]), estilosDeLista(lidos[i]));
        if (casos[i].esperado) {
            EXPECT_TRUE(a == b) << Diferenca(a, b);
            continue;
        }
        // The typed key: a "." at the end of the target's text (the last one
        // for Ctrl+End).
        qsizetype alvo = a.size() - 1;
        while (alvo >= 0 && !(casos[i].coluna ? a[alvo].trimmed() == QString("texto: ") + casos[i].alvo
                                              : a[alvo].trimmed().startsWith("texto: ")))
            --alvo;
        ASSERT_GE(alvo, 0);
        ASSERT_TRUE(a[alvo].endsWith(casos[i].alvo)) << a[alvo].toStdString();
        a[alvo] += '.';
        if (casos[i].deNovo) {
            qsizetype ultimo = a.size() - 1;
            while (ultimo >= 0 && !a[ultimo].trimmed().startsWith("texto: ")) --ultimo;
            ASSERT_TRUE(ultimo >= 0 && a[ultimo].endsWith("Last"));
            a[ultimo] += '.';
        }
        EXPECT_EQ(b.size(), a.size());
        EXPECT_TRUE(a == b) << Diferenca(a, b);
    }
}
