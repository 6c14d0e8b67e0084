// Loading rich text: time per kilobyte for one paragraph of alternating
// bold and plain runs at 90, 180, 360 and 720 KB (or the sizes given on the
// command line), and the ratio to the first size's. Linear when the time per
// kilobyte stays flat as the size doubles.
//   read    the RTF read into a document no window shows;
//   open    the user's path: the memo editor opened on the record holding the
//           text, until the window has laid it out;
//   next    the editor already shown, the dataset moved to the record holding
//           the text (the editor reloads it while shown).
// With "tabela" as first argument the document is instead a table of rows of
// two cells, the second one empty (7, 14, 27 and 54 KB unless given).
#include "data/DBClient.h"
#include "framework/forms/uFormEditRich2.h"
#include "framework/services/cUtilPropriedades.h"
#include "framework/services_ui/cUtilJanelas.h"
#include "richtext/Rtf.h"
#include "ui/Forms.h"
#include "ui/Screen.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// One paragraph of one-letter runs alternating bold and plain, about `kb` KB
// (some 20 000 runs per 90 KB).
QByteArray Documento(int kb) {
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\plain\\f0\\fs20 ";
    for (int i = 0; rtf.size() < kb * 1024; ++i) {
        rtf += (i % 2 ? "\\b0 " : "\\b ");
        rtf += char('a' + i % 26);
    }
    rtf += "\\par}";
    return rtf;
}

// Rows of a table of two cells, the second empty, about `kb` KB.
QByteArray Tabela(int kb) {
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}";
    while (rtf.size() < kb * 1024) rtf += "\\trowd\\cellx1000\\cellx2000\\pard\\intbl x\\cell\\pard\\intbl \\cell\\row\n";
    return rtf + "}";
}

// A dataset of two records: a short memo, then the large one.
class Memos : public data::TClientDataSet {
    OX_OBJECT(Memos, data::TClientDataSet)
public:
    explicit Memos(const QByteArray& grande) : data::TClientDataSet(nullptr) {
        FieldDefs().Add("ID", data::ftInteger);
        FieldDefs().Add("OBS", data::ftBlob);
        CreateDataSet();
        const QByteArray curto = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard curto\\par}";
        int id = 1;
        for (const QByteArray* t : {&curto, &grande}) {
            Append();
            FieldByName("ID")->SetAsInteger(id++);
            static_cast<data::TBlobField*>(FieldByName("OBS"))->SetAsBytes(*t);
            Post();
        }
        First();
    }
};

double MsPorKb(const QElapsedTimer& t, double kb) { return t.nsecsElapsed() / 1e6 / kb; }

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    ui::EnsureQtApplication();
    ui::TApplication app;
    const bool tabela = argc > 1 && QByteArray(argv[1]) == "tabela";
    std::vector<int> tamanhos;
    for (int i = tabela ? 2 : 1; i < argc; ++i) tamanhos.push_back(std::atoi(argv[i]));
    if (tamanhos.empty()) tamanhos = tabela ? std::vector<int>{7, 14, 27, 54} : std::vector<int>{90, 180, 360, 720};

    ui::TForm dono;
    dono.SetBounds(0, 0, 640, 480);
    dono.Show();
    std::printf("%6s %8s %10s %6s %10s %6s %10s %6s\n", "KB", tabela ? "rows" : "runs", "read ms/KB", "ratio", "open ms/KB", "ratio",
                "next ms/KB", "ratio");
    double base[3] = {0, 0, 0};
    for (int kb : tamanhos) {
        const QByteArray rtf = tabela ? Tabela(kb) : Documento(kb);
        const double tamanho = rtf.size() / 1024.0;
        double ms[3];
        QElapsedTimer t;
        t.start();
        qsizetype texto = 0;  // what the editor must show
        {
            QTextDocument doc;
            richtext::RtfParaDocumento(rtf, doc);
            texto = doc.toPlainText().size();
        }
        ms[0] = MsPorKb(t, tamanho);

        Memos ds(rtf);
        data::TDataSource fonte(nullptr);
        fonte.SetDataSet(&ds);
        ds.Last();
        t.restart();
        ExibeEditorRich(&dono, &fonte, ds.FieldByName("OBS"));
        QApplication::processEvents();  // the layout of what was loaded
        ms[1] = MsPorKb(t, tamanho);
        auto* editor = dynamic_cast<TFormEditRich*>(ProcuraFormClasse(TFormEditRich::StaticClassInfo()));
        if (!editor || editor->oxDBRichEdit->Text().size() < texto) {
            std::fprintf(stderr, "the editor did not show the memo\n");
            return 1;
        }
        ds.First();
        QApplication::processEvents();
        t.restart();
        ds.Next();
        QApplication::processEvents();
        ms[2] = MsPorKb(t, tamanho);
        if (editor->oxDBRichEdit->Text().size() < texto) {
            std::fprintf(stderr, "the editor did not reload the memo\n");
            return 1;
        }
        ds.Cancel();
        editor->Fechar();
        editor->oxDBRichEdit->SetDataSource(nullptr);
        QApplication::processEvents();

        if (base[0] == 0)
            for (int i = 0; i < 3; ++i) base[i] = ms[i];
        std::printf("%6.0f %8lld %10.3f %6.2f %10.3f %6.2f %10.3f %6.2f\n", tamanho,
                    static_cast<long long>(rtf.count(tabela ? "\\row" : "\\b")), ms[0], ms[0] / base[0], ms[1], ms[1] / base[1], ms[2],
                    ms[2] / base[2]);
    }
    return 0;
}
