// Loading rich text: time per kilobyte for one paragraph of alternating
// bold and plain runs at 90, 180, 360 and 720 KB. Reading the RTF into a
// document is linear when its time per kilobyte stays flat as the size
// doubles. The second column loads the same bytes into a rich edit that shows
// them: that adds Qt's layout of the paragraph in the window's width, whose
// cost grows with lines times runs of one paragraph (a plain QTextLayout of
// the same runs is linear; the document layout of a wrapped block is not).
#include "richtext/RichEdit.h"
#include "richtext/Rtf.h"
#include "ui/Forms.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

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

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    ui::EnsureQtApplication();
    (void)argc;
    (void)argv;
    ui::TForm form;
    form.SetBounds(0, 0, 600, 400);
    auto* edit = new richtext::TRichEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(0, 0, 600, 400);
    form.Show();
    std::printf("%6s %8s %14s %10s %16s %10s\n", "KB", "runs", "read ms/KB", "ratio", "shown ms/KB", "ratio");
    double primeiraLeitura = 0, primeiraTela = 0;
    for (int kb : {90, 180, 360, 720}) {
        const QByteArray rtf = Documento(kb);
        const double tamanho = rtf.size() / 1024.0;
        QElapsedTimer t;
        t.start();
        {
            QTextDocument doc;
            richtext::RtfParaDocumento(rtf, doc);
        }
        const double leitura = t.nsecsElapsed() / 1e6 / tamanho;
        t.restart();
        edit->LoadFromBytes(rtf);
        QApplication::processEvents();  // the layout of what was loaded
        const double tela = t.nsecsElapsed() / 1e6 / tamanho;
        if (primeiraLeitura == 0) {
            primeiraLeitura = leitura;
            primeiraTela = tela;
        }
        std::printf("%6.0f %8lld %14.3f %10.2f %16.3f %10.2f\n", tamanho, static_cast<long long>(rtf.count("\\b")),
                    leitura, leitura / primeiraLeitura, tela, tela / primeiraTela);
    }
    return 0;
}
