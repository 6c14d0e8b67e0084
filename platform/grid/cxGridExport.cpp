// Export of a view's rows: every record, group rows expanded, the visible
// columns that are not grouped, their captions as the first row.
#include "cxGrid.h"
#include "cxclasses/cxClasses.h"
#include "rtl/MensagensRtl.h"

#include <QFile>
#include <algorithm>
#include <QFileInfo>
#include <QXmlStreamWriter>

namespace grid {

namespace {

// The columns and rows one export writes; both come from the grid's active view at the moment of
// export.
struct Tabela {
    std::vector<TcxGridColumn*> colunas;
    std::vector<TcxRow> linhas;
};

// Keeps the visible columns that are not grouped, in the view's column order, and takes all the
// data controller's rows, group rows included. With no grid or no active view both lists stay
// empty, so the exporters write only the captions row (empty) and no data.
Tabela Monta(TcxGrid* Grid) {
    Tabela t;
    TcxCustomGridView* v = Grid ? Grid->ActiveView() : nullptr;
    if (!v) return t;
    for (int i = 0; i < v->ColumnCount(); ++i)
        if (v->Columns(i)->Visible && v->Columns(i)->GroupIndex < 0) t.colunas.push_back(v->Columns(i));
    t.linhas = v->DataController().AllRows();
    return t;
}

// Adds the extension only when it is given and the name does not already end in it, ignoring case:
// "rel" with "xls" gives "rel.xls", while "rel.XLS" and an empty extension leave the name as it
// is.
String ComExtensao(const String& arquivo, const String& ext) {
    if (ext.isEmpty() || QFileInfo(arquivo).suffix().compare(ext, Qt::CaseInsensitive) == 0) return arquivo;
    return arquivo + QLatin1Char('.') + ext;
}

// Truncates any existing file; a failed open or a short write both raise EInOutError, whose text
// joins the grid resource message, the file name and the reason MotivoArquivo reads from the file.
void Grava(const String& arquivo, const QByteArray& bytes) {
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw rtl::EInOutError(
            QStringLiteral("%1 \"%2\". %3")
                .arg(cx::cxGetResourceString(cx::TcxArea::Grid, QStringLiteral("Can't create the export output file")),
                     arquivo, rtl::mensagens::MotivoArquivo(f)));
}

}  // namespace

// Writes an XML spreadsheet: a single worksheet named after the grid, column widths, a captions
// row, one row per data or group row, then the footer row when the view shows one. The file is
// written only after the whole document is built in memory.
void ExportGridToExcel(const String& FileName, TcxGrid* Grid, bool, bool, bool, const String& Ext) {
    const Tabela t = Monta(Grid);
    const QString ss = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    // The mso-application instruction is what lets Excel open the .xml output as a workbook.
    w.writeProcessingInstruction(QStringLiteral("mso-application"), QStringLiteral("progid=\"Excel.Sheet\""));
    w.writeDefaultNamespace(ss);
    w.writeNamespace(ss, QStringLiteral("ss"));
    w.writeStartElement(ss, QStringLiteral("Workbook"));
    w.writeStartElement(ss, QStringLiteral("Worksheet"));
    // Excel accepts sheet names of at most 31 characters, so longer grid names are cut.
    w.writeAttribute(ss, QStringLiteral("Name"), Grid ? Grid->Name().left(31) : QStringLiteral("Sheet1"));
    w.writeStartElement(ss, QStringLiteral("Table"));
    // Writes one Cell with a typed Data child; the Type attribute decides whether Excel reads the
    // text as a number or a string.
    auto celula = [&](const String& tipo, const String& texto) {
        w.writeStartElement(ss, QStringLiteral("Cell"));
        w.writeStartElement(ss, QStringLiteral("Data"));
        w.writeAttribute(ss, QStringLiteral("Type"), tipo);
        w.writeCharacters(texto);
        w.writeEndElement();
        w.writeEndElement();
    };
    // Column widths in points, from the columns' pixels.
    for (TcxGridColumn* c : t.colunas) {
        w.writeStartElement(ss, QStringLiteral("Column"));
        // Pixels to points at 3/4: a 100-pixel column becomes 75 points.
        w.writeAttribute(ss, QStringLiteral("Width"), QString::number(std::max(c->Width, 1) * 3 / 4));
        w.writeEndElement();
    }
    w.writeStartElement(ss, QStringLiteral("Row"));
    for (TcxGridColumn* c : t.colunas) celula(QStringLiteral("String"), c->Caption);
    w.writeEndElement();
    // With no grid, the row list from Monta is empty, so the null view is never used in the loop
    // below.
    TcxCustomGridView* v = Grid ? Grid->ActiveView() : nullptr;
    for (const TcxRow& r : t.linhas) {
        w.writeStartElement(ss, QStringLiteral("Row"));
        // A group row carries its caption in a single cell, not split over the columns.
        if (r.Group) {
            celula(QStringLiteral("String"), r.Text);
        } else {
            for (TcxGridColumn* c : t.colunas) {
                const Variant x = v->DataController().Value(r.RecordIndex, c->FieldName());
                // A yes/no value goes out as the text the grid shows, not as -1 or 0.
                const bool numero = x.IsNumeric() && x.VarType() != rtl::varBoolean && !c->OnGetDataText &&
                                    !dynamic_cast<TcxCheckBoxProperties*>(c->Properties());
                // 17 significant digits let any double be read back unchanged.
                if (numero)
                    celula(QStringLiteral("Number"), QString::number(x.AsDouble(), 'g', 17));
                else
                    celula(QStringLiteral("String"), c->DataText(r.RecordIndex));
            }
        }
        w.writeEndElement();
    }
    // The footer's summaries close the table, as the grid shows them.
    if (v && v->FooterShown()) {
        w.writeStartElement(ss, QStringLiteral("Row"));
        for (TcxGridColumn* c : t.colunas) {
            // A column without a footer summary gives an empty Variant, which is not numeric, so
            // its cell gets the summary text instead.
            const Variant x = c->FooterSummary == skNone ? Variant() : v->DataController().Summary(c);
            if (x.IsNumeric() && x.VarType() != rtl::varBoolean)
                celula(QStringLiteral("Number"), QString::number(x.AsDouble(), 'g', 17));
            else
                celula(QStringLiteral("String"), v->DataController().SummaryText(c));
        }
        w.writeEndElement();
    }
    // Closes Table, Worksheet and Workbook, in that order.
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    Grava(ComExtensao(FileName, Ext), out);
}

// Builds an HTML page with one table: captions in thead, a row per record or group in tbody, the
// footer summaries in tfoot. Every text is HTML-escaped, and the page is saved as UTF-8 to match
// its meta charset.
void ExportGridToHTML(const String& FileName, TcxGrid* Grid, bool, bool, const String& Ext) {
    const Tabela t = Monta(Grid);
    TcxCustomGridView* v = Grid ? Grid->ActiveView() : nullptr;
    // At least 1, so a group row's colspan stays valid even when no column is exported.
    const int n = std::max<int>(1, static_cast<int>(t.colunas.size()));
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n</head>\n<body>\n"
                        "<table border=\"1\">\n<thead><tr>")
             .arg((Grid ? Grid->Name() : String()).toHtmlEscaped());
    for (TcxGridColumn* c : t.colunas) h += QStringLiteral("<th>%1</th>").arg(c->Caption.toHtmlEscaped());
    h += QStringLiteral("</tr></thead>\n<tbody>\n");
    for (const TcxRow& r : t.linhas) {
        h += QStringLiteral("<tr>");
        if (r.Group) {
            h += QStringLiteral("<td colspan=\"%1\" class=\"group\">%2</td>").arg(n).arg(r.Text.toHtmlEscaped());
        } else {
            for (TcxGridColumn* c : t.colunas)
                h += QStringLiteral("<td>%1</td>").arg(c->DataText(r.RecordIndex).toHtmlEscaped());
        }
        h += QStringLiteral("</tr>\n");
    }
    h += QStringLiteral("</tbody>\n");
    if (v && v->FooterShown()) {
        h += QStringLiteral("<tfoot><tr>");
        for (TcxGridColumn* c : t.colunas)
            h += QStringLiteral("<td>%1</td>").arg(v->DataController().SummaryText(c).toHtmlEscaped());
        h += QStringLiteral("</tr></tfoot>\n");
    }
    h += QStringLiteral("</table>\n</body>\n</html>\n");
    Grava(ComExtensao(FileName, Ext), h.toUtf8());
}

}  // namespace grid
