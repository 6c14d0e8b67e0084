/*
 * Tests TXMLCursor through its IXMLCursor handle. A cursor holds a list of nodes, usually from
 * Select relative to its current node, plus a position: RecNo and Eof move with First, Next, Last
 * and MoveTo. Get and Set calls address values by a relative path, and Append, Insert, Delete and
 * Replace edit the tree the cursor walks. Every cursor derived from another shares one
 * xml::Document, which outlives the cursor that loaded it. The lifetime tests count libxml2 nodes
 * through its global creation and destruction callbacks. They check that nodes held by a handle
 * survive and everything else is freed, and that oversized entity expansion is refused.
 */
#include "framework/services/XMLCursor.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <libxml/globals.h>
#include <libxml/tree.h>

namespace {

// The libxml2 callbacks are plain function pointers with no user data, so the count has to live in
// a file-level variable. Because of that, only one LiveNodes should exist at a time.
long liveNodes = 0;
void onNodeMade(xmlNodePtr) { ++liveNodes; }
void onNodeFreed(xmlNodePtr) { --liveNodes; }

// Counts libxml2 nodes made and freed while it exists.
class LiveNodes {
public:
    // Resets the count and installs both callbacks. Each register call returns the callback it
    // replaces, and that callback is kept so the destructor can restore it.
    LiveNodes() {
        liveNodes = 0;
        made_ = xmlRegisterNodeDefault(onNodeMade);
        freed_ = xmlDeregisterNodeDefault(onNodeFreed);
    }
    // Puts the previous callbacks back, so node creation in later tests is no longer counted.
    ~LiveNodes() {
        xmlRegisterNodeDefault(made_);
        xmlDeregisterNodeDefault(freed_);
    }
    long now() const { return liveNodes; }

private:
    xmlRegisterNodeFunc made_;
    xmlDeregisterNodeFunc freed_;
};

IXMLCursor Loaded(const QString& text) {
    IXMLCursor c = TXMLCursor::Create();
    c->LoadXML(text);
    return c;
}

// Starts from First and stops at Eof, so the cursor is always left past its end afterwards.
QStringList Names(const IXMLCursor& c) {
    QStringList names;
    for (c->First(); !c->Eof(); c->Next()) names << c->GetName();
    return names;
}

// Returns the message of an rtl::Exception, or a sentinel text when nothing was thrown. Any other
// exception type propagates and fails the calling test.
QString MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.Message;
    }
    return QStringLiteral("<no exception>");
}

}  // namespace

TEST(XMLCursor, LoadSelectAndWalk) {
    // A freshly loaded cursor stands on the root element, in a list of one.
    IXMLCursor c = Loaded(QStringLiteral("<a><b/><c/></a>"));
    EXPECT_EQ(c->Count(), 1);
    EXPECT_EQ(c->GetName(), QStringLiteral("a"));
    EXPECT_FALSE(c->Eof());
    IXMLCursor kids = c->Select(QStringLiteral("*"));
    EXPECT_EQ(kids->Count(), 2);
    EXPECT_EQ(kids->GetName(), QStringLiteral("b"));
    kids->Next();
    EXPECT_EQ(kids->GetName(), QStringLiteral("c"));
    kids->Next();
    EXPECT_TRUE(kids->Eof());
    // Stepping past the end sets Eof but keeps RecNo 1 and the name of the last node, c. An empty
    // list, by contrast, reports -1.
    EXPECT_EQ(kids->RecNo(), 1);
    EXPECT_EQ(kids->GetName(), QStringLiteral("c"));
    EXPECT_EQ(Names(kids), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    kids->Last();
    EXPECT_EQ(kids->RecNo(), 1);
}

TEST(XMLCursor, SelectByPathAndOffCursors) {
    // Each Select is relative to the root. "b/@k" gives a cursor whose nodes are attributes, which
    // is why its name is k. GetValue(".") reads the current node's own text.
    IXMLCursor c = Loaded(QStringLiteral("<a><b k='1'>x</b><c/><b k='2'>y</b></a>"));
    EXPECT_EQ(Names(c->Select(QStringLiteral("b"))), (QStringList{QStringLiteral("b"), QStringLiteral("b")}));
    EXPECT_EQ(c->Select(QStringLiteral("b[@k='2']"))->GetValue(QStringLiteral(".")), QStringLiteral("y"));
    EXPECT_EQ(c->Select(QStringLiteral("b/@k"))->GetName(), QStringLiteral("k"));
    IXMLCursor none = c->Select(QStringLiteral("zz"));
    EXPECT_TRUE(none->Eof());
    EXPECT_EQ(none->Count(), 0);
    EXPECT_EQ(none->RecNo(), -1);
    // A cursor off every node: an empty cursor on Select, nothing done or ''.
    IXMLCursor sub = none->Select(QStringLiteral("*"));
    EXPECT_TRUE(sub->Eof());
    // Even a selection that found nothing keeps a reference to the same document.
    EXPECT_EQ(sub->XMLDOMDocument(), c->XMLDOMDocument());
    none->Delete();
    none->SetAttribute(QStringLiteral("x"), QStringLiteral("1"));
    none->SetValue(QStringLiteral("x"), QStringLiteral("1"));
    none->SetCData(QStringLiteral("x"), QStringLiteral("1"));
    const QString empty[] = {none->GetXML(), none->GetName(), none->GetValue(QStringLiteral("b")), none->GetNodeXML()};
    for (const QString& s : empty) EXPECT_EQ(s, QString());
    EXPECT_TRUE(none->CurrentNode().isNull());
    EXPECT_EQ(none->AppendChild(QStringLiteral("x"), QString()), nullptr);
    EXPECT_EQ(none->InsertAfter(QStringLiteral("x"), QString()), nullptr);
    // None of the calls on the empty cursor changed the document. A cursor standing on the root
    // element returns the whole document's xml, ending in CR LF.
    EXPECT_EQ(c->GetNodeXML(), QStringLiteral("<a><b k=\"1\">x</b><c/><b k=\"2\">y</b></a>\r\n"));
}

TEST(XMLCursor, MoveToRange) {
    IXMLCursor two = Loaded(QStringLiteral("<a><b/><c/></a>"))->Select(QStringLiteral("*"));
    // The valid indexes are 0 to Count-1, so 2 is already out of range in a two-node list. A bad
    // index throws with the text "index/count", and it also takes the cursor off every node: Eof,
    // RecNo -1 and a null node. The following MoveTo(1) shows that a valid index brings the cursor
    // back.
    for (int bad : {5, 2, -1, -7}) {
        EXPECT_EQ(MessageOf([&] { two->MoveTo(bad); }),
                  QStringLiteral("TXMLCursor.MoveTo - Index out of range: %1/2").arg(bad));
        EXPECT_TRUE(two->Eof());
        EXPECT_EQ(two->RecNo(), -1);
        EXPECT_TRUE(two->CurrentNode().isNull());
    }
    two->MoveTo(1);
    EXPECT_EQ(two->GetName(), QStringLiteral("c"));
    // Without a list or with an empty one the cursor only goes off.
    IXMLCursor empties[] = {TXMLCursor::Create(), Loaded(QStringLiteral("<a/>"))->Select(QStringLiteral("*"))};
    // A cursor with no list and a cursor over an empty list both accept MoveTo, Last and Next
    // without throwing.
    for (const IXMLCursor& e : empties) {
        e->MoveTo(5);
        e->Last();
        e->Next();
        EXPECT_TRUE(e->Eof());
        EXPECT_EQ(e->RecNo(), -1);
    }
}

TEST(XMLCursor, SetValueAndGetValue) {
    // The cases show how SetValue treats its path. "@id" adds an attribute. An existing element
    // gets its text replaced, and a missing one is appended as the last child. An empty value
    // leaves the element with no content. In text, < and & are escaped but double quotes are not.
    const struct { const char* path; const char* value; const char* xml; } cases[] = {
        {"@id", "7", "<a id=\"7\"><nome>old</nome></a>"},
        {"nome", "x", "<a><nome>x</nome></a>"},
        {"outro", "y", "<a><nome>old</nome><outro>y</outro></a>"},
        {"nome", "", "<a><nome/></a>"},
        {"nome", "a<b & \"c\"", "<a><nome>a&lt;b &amp; \"c\"</nome></a>"},
    };
    for (const auto& c : cases) {
        IXMLCursor cur = Loaded(QStringLiteral("<a><nome>old</nome></a>"));
        const QString path = QString::fromUtf8(c.path), value = QString::fromUtf8(c.value);
        cur->SetValue(path, value);
        EXPECT_EQ(cur->GetValue(path), value) << c.path;
        // Values with one argument reads the same value as GetValue.
        EXPECT_EQ(cur->Values(path), value) << c.path;
        EXPECT_EQ(cur->GetNodeXML(), QString::fromUtf8(c.xml) + QStringLiteral("\r\n")) << c.path;
    }
    // On a fresh cursor, AppendChild creates the root and moves the cursor onto it. Values with
    // two arguments then acts as a setter and creates <nome>. Reading a path that matches nothing
    // returns a null QString.
    IXMLCursor cur = TXMLCursor::Create();
    cur->AppendChild(QStringLiteral("a"), QString());
    cur->Values(QStringLiteral("nome"), QStringLiteral("x"));
    EXPECT_EQ(cur->GetValue(QStringLiteral("nome")), QStringLiteral("x"));
    EXPECT_EQ(cur->GetValue(QStringLiteral("missing")), QString());
}

TEST(XMLCursor, DomErrorsReachTheCaller) {
    IXMLCursor c = Loaded(QStringLiteral("<a>text<b/></a>"));
    IXMLCursor text = c->Select(QStringLiteral("*"));
    // Each call must throw EDOMError: an unusable path or name, an attribute set on the node that
    // text stands on, a malformed selection, a second root inserted beside the root, and a name
    // containing a space.
    const std::function<void()> cases[] = {
        [&] { c->SetValue(QStringLiteral("x/y"), QStringLiteral("1")); },
        [&] { c->SetValue(QStringLiteral("@"), QStringLiteral("1")); },
        [&] { c->SetAttribute(QStringLiteral("1x"), QStringLiteral("1")); },
        [&] { text->SetAttribute(QStringLiteral("x"), QStringLiteral("1")); },
        [&] { c->Select(QStringLiteral("b[")); },
        [&] { c->InsertAfter(QStringLiteral("second"), QString()); },
        [&] { c->AppendChild(QStringLiteral("bad name"), QString()); },
    };
    int i = 0;
    for (const auto& f : cases) EXPECT_THROW(f(), xml::EDOMError) << "case " << i++;
    // After all the refused calls, the document is exactly as it was loaded.
    EXPECT_EQ(c->GetNodeXML(), QStringLiteral("<a>text<b/></a>\r\n"));
}

TEST(XMLCursor, AppendChildBuildsADocument) {
    IXMLCursor c = TXMLCursor::Create();
    // The returned cursor and c both stand on the new root, and both share one document.
    IXMLCursor root = c->AppendChild(QStringLiteral("DOCUMENT"), QString());
    EXPECT_EQ(c->GetName(), QStringLiteral("DOCUMENT"));
    EXPECT_EQ(root->GetName(), QStringLiteral("DOCUMENT"));
    EXPECT_EQ(c->GetNodeXML(), QStringLiteral("<DOCUMENT/>\r\n"));
    EXPECT_EQ(c->XMLDOMDocument(), root->XMLDOMDocument());
    IXMLCursor filtros = c->AppendChild(QStringLiteral("FILTROS"), QString());
    // A child appended under the root comes back in a cursor over the root's children, positioned
    // on the new node. Here that is FILTROS then TITULO, so RecNo is 1 and Count is 2.
    IXMLCursor f2 = c->AppendChild(QStringLiteral("TITULO"), QStringLiteral("Último"));
    EXPECT_EQ(f2->RecNo(), 1);
    EXPECT_EQ(f2->Count(), 2);
    filtros->AppendChild(QStringLiteral("FILTRO"), QString())->SetValue(QStringLiteral("@n"), QStringLiteral("1"));
    EXPECT_EQ(root->GetNodeXML(),
              QStringLiteral("<DOCUMENT><FILTROS><FILTRO n=\"1\"/></FILTROS><TITULO>Último</TITULO></DOCUMENT>\r\n"));
    // The level the cursor walks: the root element's own XML, without the document's CR LF.
    EXPECT_EQ(filtros->GetXML(),
              QStringLiteral("<DOCUMENT><FILTROS><FILTRO n=\"1\"/></FILTROS><TITULO>Último</TITULO></DOCUMENT>"));
    // A cursor on a nested element serialises only that element, with no trailing CR LF. Compare
    // the root-level cursors above.
    EXPECT_EQ(filtros->Select(QStringLiteral("*"))->GetNodeXML(), QStringLiteral("<FILTRO n=\"1\"/>"));
    EXPECT_EQ(c->Document()->GetName(), QStringLiteral("DOCUMENT"));
    // A cursor that never loaded or created anything has no document cursor to return.
    EXPECT_EQ(TXMLCursor::Create()->Document(), nullptr);
}

TEST(XMLCursor, InsertBeforeAndAfterPositionTheNewElement) {
    // Starting from b c d, the cursor is moved to position at, and n is inserted before or after
    // it. The returned cursor walks the same siblings and stands on n. For example, at 1 with
    // after gives "b c n d" and RecNo 2.
    const struct { int at; bool after; int recNo; const char* order; } cases[] = {
        {0, false, 0, "n b c d"}, {1, false, 1, "b n c d"}, {2, false, 2, "b c n d"},
        {0, true, 1, "b n c d"},  {1, true, 2, "b c n d"},  {2, true, 3, "b c d n"},
    };
    for (const auto& c : cases) {
        IXMLCursor kids = Loaded(QStringLiteral("<a><b/><c/><d/></a>"))->Select(QStringLiteral("*"));
        kids->MoveTo(c.at);
        IXMLCursor n = c.after ? kids->InsertAfter(QStringLiteral("n"), QStringLiteral("v"))
                               : kids->InsertBefore(QStringLiteral("n"), QStringLiteral("v"));
        EXPECT_EQ(n->GetName(), QStringLiteral("n")) << c.at << c.after;
        EXPECT_EQ(n->GetNodeXML(), QStringLiteral("<n>v</n>"));
        EXPECT_EQ(n->RecNo(), c.recNo) << c.at << c.after;
        EXPECT_EQ(Names(n).join(QLatin1Char(' ')), QString::fromUtf8(c.order));
        EXPECT_EQ(kids->Count(), 4);  // the live list shows the insertion
    }
    // On a fresh cursor, InsertBefore has no sibling to insert against, so it creates the root
    // element instead.
    IXMLCursor fresh = TXMLCursor::Create();
    EXPECT_EQ(fresh->InsertBefore(QStringLiteral("r"), QString())->GetNodeXML(), QStringLiteral("<r/>\r\n"));
}

TEST(XMLCursor, DeleteStandsOnTheNextOrLastNode) {
    // After Delete, the cursor stands on the node that moved into the deleted node's index. If the
    // deleted node was the last one, the cursor stands on the new last node instead: deleting d at
    // index 2 leaves c at RecNo 1. The other cursor's live list shows the removal.
    const struct { int at; int recNo; const char* name; const char* left; } cases[] = {
        {1, 1, "d", "b d"}, {0, 0, "c", "c d"}, {2, 1, "c", "b c"},
    };
    for (const auto& c : cases) {
        IXMLCursor root = Loaded(QStringLiteral("<a><b/><c/><d/></a>"));
        IXMLCursor kids = root->Select(QStringLiteral("*"));
        IXMLCursor other = root->Select(QStringLiteral("*"));
        kids->MoveTo(c.at);
        kids->Delete();
        EXPECT_EQ(kids->RecNo(), c.recNo) << c.at;
        EXPECT_EQ(kids->GetName(), QString::fromUtf8(c.name)) << c.at;
        EXPECT_FALSE(kids->Eof());
        EXPECT_EQ(Names(other).join(QLatin1Char(' ')), QString::fromUtf8(c.left));
    }
    IXMLCursor one = Loaded(QStringLiteral("<a><b k='1'/></a>"));
    IXMLCursor attr = one->Select(QStringLiteral("b/@k"));
    // Deleting an attribute removes it from its element and leaves the one-item cursor off its
    // list.
    attr->Delete();
    EXPECT_TRUE(attr->Eof());
    EXPECT_EQ(one->GetNodeXML(), QStringLiteral("<a><b/></a>\r\n"));
    IXMLCursor b = one->Select(QStringLiteral("b"));
    // Deleting the only node in the list leaves Eof with RecNo -1.
    b->Delete();
    EXPECT_TRUE(b->Eof());
    EXPECT_EQ(b->RecNo(), -1);
    EXPECT_EQ(one->GetNodeXML(), QStringLiteral("<a/>\r\n"));
}

TEST(XMLCursor, WalkEndsWhenTheListShrinksUnderIt) {
    IXMLCursor root = Loaded(QStringLiteral("<a><b/><c/><d/><e/></a>"));
    // The walker stands at index 3, on e, when the other cursor deletes b and c. Its index is then
    // beyond the two nodes left, and Next must end the walk. The cap of 10 steps keeps a failing
    // run from looping forever.
    IXMLCursor walker = root->Select(QStringLiteral("*"));
    walker->MoveTo(3);
    IXMLCursor other = root->Select(QStringLiteral("*"));
    other->Delete();
    other->Delete();
    int steps = 0;
    for (; !walker->Eof() && steps < 10; ++steps) walker->Next();
    EXPECT_LT(steps, 10);
    EXPECT_TRUE(walker->Eof());
}

TEST(XMLCursor, AppendXMLCursor) {
    IXMLCursor src = Loaded(QStringLiteral("<s><x a='1'><y>t</y></x><z/></s>"));
    IXMLCursor two = src->Select(QStringLiteral("*"));
    IXMLCursor fresh = TXMLCursor::Create();
    // A cursor without a document can only take a single node, which becomes its root. A two-node
    // list throws with this message and leaves the cursor without a document, while an empty list
    // does nothing at all.
    EXPECT_EQ(MessageOf([&] { fresh->AppendXMLCursor(two); }),
              QStringLiteral("TXMLCursor.AppendXMLCursor - Cannot add XMLCursor to current since it has more than one element."));
    EXPECT_TRUE(fresh->XMLDOMDocument().isNull());
    fresh->AppendXMLCursor(src->Select(QStringLiteral("zz")));
    EXPECT_TRUE(fresh->XMLDOMDocument().isNull());
    fresh->AppendXMLCursor(src->Select(QStringLiteral("x")));
    EXPECT_EQ(fresh->GetName(), QStringLiteral("x"));
    EXPECT_EQ(fresh->GetNodeXML(), QStringLiteral("<x a=\"1\"><y>t</y></x>\r\n"));

    IXMLCursor dst = Loaded(QStringLiteral("<d><k/></d>"));
    // Copies of every node in the list are appended under dst's current node, after its existing
    // children.
    dst->AppendXMLCursor(two);
    EXPECT_EQ(dst->GetNodeXML(), QStringLiteral("<d><k/><x a=\"1\"><y>t</y></x><z/></d>\r\n"));
    // Deep copies: changing them leaves the source alone.
    dst->SetValue(QStringLiteral("x/y"), QStringLiteral("changed"));
    EXPECT_EQ(src->GetValue(QStringLiteral("x/y")), QStringLiteral("t"));
    // A list over the very children being appended to ends.
    dst->AppendXMLCursor(dst->Select(QStringLiteral("*")));
    EXPECT_EQ(dst->Select(QStringLiteral("*"))->Count(), 6);
}

TEST(XMLCursor, ReplaceWithXMLCursor) {
    // Replacing on a cursor that has no document throws with this message.
    EXPECT_EQ(MessageOf([] { TXMLCursor::Create()->ReplaceWithXMLCursor(TXMLCursor::Create()); }),
              QStringLiteral("TXMLCursor.ReplaceWithXMLCursor - FXMLDOMDocument = nil"));
    IXMLCursor src = Loaded(QStringLiteral("<s><p/><q>1</q></s>"));
    IXMLCursor kids = Loaded(QStringLiteral("<a><b/><c/><d/></a>"))->Select(QStringLiteral("*"));
    kids->MoveTo(1);
    // c, the node at index 1, is replaced by copies of p and q in its place, giving "b p q d".
    // Afterwards the cursor reports RecNo 0.
    kids->ReplaceWithXMLCursor(src->Select(QStringLiteral("*")));
    EXPECT_EQ(kids->RecNo(), 0);
    EXPECT_EQ(Names(kids).join(QLatin1Char(' ')), QStringLiteral("b p q d"));
    // The root element itself can be replaced by one element.
    IXMLCursor root = Loaded(QStringLiteral("<old/>"));
    root->ReplaceWithXMLCursor(src);
    EXPECT_EQ(root->GetNodeXML(), QStringLiteral("<s><p/><q>1</q></s>\r\n"));
    // Two roots are refused and the old root stays.
    IXMLCursor keep = Loaded(QStringLiteral("<old/>"));
    // A document can hold only one root element, so replacing the root with two nodes throws
    // EDOMError and keeps <old/>.
    EXPECT_THROW(keep->ReplaceWithXMLCursor(src->Select(QStringLiteral("*"))), xml::EDOMError);
    EXPECT_EQ(keep->XMLDOMDocument().xml(), QStringLiteral("<old/>\r\n"));
}

TEST(XMLCursor, SetCData) {
    // SetCData creates <s> with a CDATA section when <s> is missing, and replaces an existing
    // CDATA section or fills an empty <s> with one. When <s> already holds plain text, that text
    // is replaced with escaped text instead. GetValue returns the raw x<y in every case.
    const struct { const char* start; const char* xml; } cases[] = {
        {"<a/>", "<a><s><![CDATA[x<y]]></s></a>"},
        {"<a><s>old</s></a>", "<a><s>x&lt;y</s></a>"},
        {"<a><s><![CDATA[old]]></s></a>", "<a><s><![CDATA[x<y]]></s></a>"},
        {"<a><s/></a>", "<a><s><![CDATA[x<y]]></s></a>"},
    };
    for (const auto& c : cases) {
        IXMLCursor cur = Loaded(QString::fromUtf8(c.start));
        cur->SetCData(QStringLiteral("s"), QStringLiteral("x<y"));
        EXPECT_EQ(cur->GetNodeXML(), QString::fromUtf8(c.xml) + QStringLiteral("\r\n")) << c.start;
        EXPECT_EQ(cur->GetValue(QStringLiteral("s")), QStringLiteral("x<y"));
    }
}

TEST(XMLCursor, ParseErrorText) {
    const struct { const char* text; const char* line; } cases[] = {
        {"<a><b></a>", "<a><b></a>"},
        {"<a>\r\n<b>\r\n</c></a>", "</c></a>"},
    };
    for (const auto& c : cases) {
        IXMLCursor cur = Loaded(QStringLiteral("<keep/>"));
        try {
            cur->LoadXML(QString::fromUtf8(c.text));
            ADD_FAILURE() << c.text;
        } catch (const xml::EParseError& e) {
            // The message format is "Error code on line L, char C in \"file\"", followed by two CR
            // LF pairs and the failing source line. LoadXML has no file, so the quotes are empty.
            EXPECT_EQ(e.Message, QStringLiteral("Error %1 on line %2, char %3 in \"\"\r\n\r\n%4")
                                     .arg(e.ErrorCode).arg(e.Line).arg(e.Column).arg(QString::fromUtf8(c.line)));
        }
        // A failed LoadXML keeps the document that was loaded before it.
        EXPECT_EQ(cur->GetName(), QStringLiteral("keep"));
    }
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.xml"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<a>\n<b x=1/></a>\n");
    f.close();
    // A file load names the file in the message and reports the line of the unquoted attribute
    // value.
    const QString msg = MessageOf([&] { TXMLCursor::Create()->Load(bad); });
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Error "))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral(" on line 2, char "))) << msg.toStdString();
    EXPECT_TRUE(msg.endsWith(QStringLiteral(" in \"%1\"\r\n\r\n<b x=1/></a>").arg(bad))) << msg.toStdString();
    const QString missing = dir.filePath(QStringLiteral("none.xml"));
    EXPECT_TRUE(MessageOf([&] { TXMLCursor::Create()->Load(missing); })
                    .endsWith(QStringLiteral(" on line 0, char 0 in \"%1\"\r\n\r\n").arg(missing)));
}

TEST(XMLCursor, SaveCreatesTheFolderAndLoadReadsItBack) {
    QTemporaryDir dir;
    IXMLCursor c = TXMLCursor::Create();
    // Saving a cursor that has no document writes no file at all.
    c->Save(dir.filePath(QStringLiteral("nothing.xml")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nothing.xml"))));
    c->AppendChild(QStringLiteral("DOCUMENT"), QString());
    c->SetValue(QStringLiteral("NOME"), QStringLiteral("ação"));
    // Save creates any missing folders. The second name uses backslash separators, and the check
    // after the loop shows they become real folders.
    const QString names[] = {dir.filePath(QStringLiteral("new/deeper/x.xml")),
                             dir.path() + QStringLiteral("\\win\\style\\y.xml")};
    for (const QString& name : names) {
        c->Save(name);
        IXMLCursor back = TXMLCursor::Create();
        back->Load(name);
        EXPECT_EQ(back->GetName(), QStringLiteral("DOCUMENT"));
        EXPECT_EQ(back->GetValue(QStringLiteral("NOME")), QStringLiteral("ação"));
        EXPECT_EQ(back->GetNodeXML(), QStringLiteral("<DOCUMENT><NOME>ação</NOME></DOCUMENT>\r\n"));
    }
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("win/style"))).exists());
}

TEST(XMLCursor, CursorsShareTheDocument) {
    IXMLCursor kids;
    {
        // root and kids share one document. After the append, kids counts two children because its
        // list is live.
        IXMLCursor root = Loaded(QStringLiteral("<a><b/></a>"));
        kids = root->Select(QStringLiteral("*"));
        root->AppendChild(QStringLiteral("c"), QString());
        EXPECT_EQ(kids->Count(), 2);
    }
    // The document outlives the cursor it was loaded by.
    kids->Last();
    kids->SetValue(QStringLiteral("@x"), QStringLiteral("1"));
    EXPECT_EQ(kids->GetXML(), QStringLiteral("<a><b/><c x=\"1\"/></a>"));
    // Document returns a cursor on the root element of the shared document.
    IXMLCursor doc = kids->Document();
    EXPECT_EQ(doc->GetNodeXML(), QStringLiteral("<a><b/><c x=\"1\"/></a>\r\n"));
    // Loading into a shared document shows in every cursor made later from it.
    kids->LoadXML(QStringLiteral("<z/>"));
    EXPECT_EQ(doc->Document()->GetName(), QStringLiteral("z"));
}

// ---------------------------------------------------------------- lifetime
// What a handle refers to stays valid, what nothing refers to is freed, and
// hostile documents are refused. The live node count comes from libxml2's own
// creation and destruction callbacks, not from the DOM.

TEST(XMLLifetime, CursorOnAnAttributeTextSurvivesTheAttributeBeingSet) {
    // Setting the attribute replaces its text node. The cursor already standing on the old text
    // still reads "1", because its handle keeps that node alive, while First re-reads the live
    // list and reaches the new text "2".
    IXMLCursor root = Loaded(QStringLiteral("<a><b k='1'>x</b></a>"));
    IXMLCursor b = root->Select(QStringLiteral("b"));
    IXMLCursor text = root->Select(QStringLiteral("b/@k"))->Select(QStringLiteral("*"));
    ASSERT_EQ(text->GetName(), QStringLiteral("#text"));
    b->SetAttribute(QStringLiteral("k"), QStringLiteral("2"));
    // The node the cursor stands on is the old text, still whole.
    EXPECT_EQ(text->GetName(), QStringLiteral("#text"));
    EXPECT_EQ(text->GetValue(QStringLiteral(".")), QStringLiteral("1"));
    EXPECT_EQ(text->CurrentNode().xml(), QStringLiteral("1"));
    // The list itself is live and shows the new value.
    EXPECT_EQ(text->Count(), 1);
    text->First();
    EXPECT_EQ(text->GetValue(QStringLiteral(".")), QStringLiteral("2"));
    EXPECT_EQ(root->GetValue(QStringLiteral("b/@k")), QStringLiteral("2"));
    b->SetValue(QStringLiteral("."), QStringLiteral("y"));
    b->SetAttribute(QStringLiteral("k"), QString());
    // text now stands on the "2" node, which survives both the element's text change and the
    // attribute being emptied. Emptying the attribute keeps it as k="".
    EXPECT_EQ(text->GetValue(QStringLiteral(".")), QStringLiteral("2"));
    EXPECT_EQ(root->GetXML(), QStringLiteral("<a><b k=\"\">y</b></a>\r\n"));
}

TEST(XMLLifetime, RemovedNodesLiveExactlyAsLongAsTheirHandles) {
    // whole is the libxml2 node count right after the load. retainedNodeCount counts nodes outside
    // the tree that are kept only by handles.
    LiveNodes live;
    {
        xml::Document d = xml::Document::create();
        d.loadXML(QStringLiteral("<a><b n='1'><c>t</c></b><b n='2'/></a>"));
        const long whole = live.now();
        xml::Node c = d.selectNodes(QStringLiteral("/a/b/c")).item(0);
        d.selectNodes(QStringLiteral("/a/b")).item(0).remove();
        // <b n='1'> with its attribute, its text, <c> and its text stay for c.
        EXPECT_EQ(d.retainedNodeCount(), 5u);
        // The removed subtree is retained, not freed, so libxml2's count does not change until c
        // is cleared.
        EXPECT_EQ(live.now(), whole);
        EXPECT_EQ(c.text(), QStringLiteral("t"));
        EXPECT_EQ(c.parentNode().getAttribute(QStringLiteral("n")), QStringLiteral("1"));
        c = xml::Node();
        EXPECT_EQ(d.retainedNodeCount(), 0u);
        EXPECT_EQ(live.now(), whole - 5);

        // A node made and dropped without being inserted goes at once.
        d.createElement(QStringLiteral("solto"));
        xml::Node kept = d.createElement(QStringLiteral("guardado"));
        kept.appendChild(d.createTextNode(QStringLiteral("v")));
        EXPECT_EQ(d.retainedNodeCount(), 2u);
        EXPECT_EQ(live.now(), whole - 5 + 2);
        d.documentElement().appendChild(kept);
        // Once inserted, the two nodes are part of the tree and no longer count as retained.
        EXPECT_EQ(d.retainedNodeCount(), 0u);

        // A tree replaced by a load goes unless a handle still holds it.
        xml::Node old = d.documentElement();
        // After the load, old still reaches the replaced tree, including the appended guardado.
        d.loadXML(QStringLiteral("<z/>"));
        EXPECT_EQ(old.childNodes().count(), 2);
        // Either handle into the old tree keeps all of it.
        kept = xml::Node();
        EXPECT_EQ(d.retainedNodeCount(), 7u);
        old = xml::Node();
        EXPECT_EQ(d.retainedNodeCount(), 0u);
        EXPECT_EQ(d.treeNodeCount(), 2u);
    }
    // Leaving the scope drops the document and every handle, so libxml2 has freed every node the
    // test made.
    EXPECT_EQ(live.now(), 0);
}

TEST(XMLLifetime, ConfigurationDocumentEditedAMillionTimesKeepsItsSize) {
    LiveNodes live;
    // Over a million edits, the size of the tree and the number of retained nodes must stay
    // constant.
    IXMLCursor config = Loaded(QStringLiteral("<config><usuario nome='ana'><valor>0</valor></usuario><lista/></config>"));
    IXMLCursor usuario = config->Select(QStringLiteral("usuario"));
    // A cursor left standing on a text that the edits replace.
    IXMLCursor antigo = usuario->Select(QStringLiteral("valor"))->Select(QStringLiteral("*"));
    const xml::Document doc = config->XMLDOMDocument();
    const size_t tree = doc.treeNodeCount();
    const long start = live.now();
    // Before any edit, libxml2 holds exactly the tree's nodes, with nothing retained.
    EXPECT_EQ(start, long(tree));
    for (int i = 1; i <= 1000000; ++i) {
        usuario->SetValue(QStringLiteral("valor"), QString::number(i));
        if (i % 10 == 0) usuario->SetAttribute(QStringLiteral("nome"), QString::number(i));
        // Every 1000 rounds, an item is appended and deleted again, and the document reloads its
        // own XML. usuario is re-selected because the old cursor would still walk the replaced
        // tree.
        if (i % 1000 == 0) {
            config->Select(QStringLiteral("lista"))->AppendChild(QStringLiteral("item"), QString::number(i))->Delete();
            config->LoadXML(config->GetXML());
            usuario = config->Select(QStringLiteral("usuario"));
        }
    }
    EXPECT_EQ(config->GetValue(QStringLiteral("usuario/valor")), QStringLiteral("1000000"));
    EXPECT_EQ(config->GetValue(QStringLiteral("usuario/@nome")), QStringLiteral("1000000"));
    EXPECT_EQ(antigo->GetValue(QStringLiteral(".")), QStringLiteral("0"));
    // Besides the tree, only what the old cursor refers to is left: its list
    // over the first tree's <valor> and the first text it stood on.
    EXPECT_EQ(doc.treeNodeCount(), tree);
    EXPECT_EQ(doc.retainedNodeCount(), tree + 1);
    // libxml2 holds the current tree plus the tree+1 nodes kept by antigo. Clearing antigo frees
    // those and brings the count back to start.
    EXPECT_EQ(live.now(), start + long(tree) + 1);
    antigo.reset();
    EXPECT_EQ(doc.retainedNodeCount(), 0u);
    EXPECT_EQ(live.now(), start);
}

TEST(XMLLifetime, EntityExpansionIsBounded) {
    // Ten levels of ten references: 10^9 characters from a few hundred bytes.
    QString deep = QStringLiteral("<?xml version='1.0'?><!DOCTYPE c [<!ENTITY l0 'ha'>");
    for (int i = 1; i <= 9; ++i)
        deep += QStringLiteral("<!ENTITY l%1 '%2'>").arg(i).arg(QStringLiteral("&l%1;").arg(i - 1).repeated(10));
    // One 100 KB text referenced 100 x 100 times: 10^9 characters from 100 KB.
    const QString wide = QStringLiteral("<?xml version='1.0'?><!DOCTYPE c [<!ENTITY e0 '%1'><!ENTITY e1 '%2'>")
                             .arg(QString(100000, QLatin1Char('a')), QStringLiteral("&e0;").repeated(100));
    const QString cases[] = {
        deep + QStringLiteral("]><c><v>&l9;</v></c>"),
        deep + QStringLiteral("]><c><v a='&l9;'/></c>"),
        wide + QStringLiteral("]><c><v>%1</v></c>").arg(QStringLiteral("&e1;").repeated(100)),
        wide + QStringLiteral("]><c><v a='%1'/></c>").arg(QStringLiteral("&e1;").repeated(100)),
    };
    for (const QString& text : cases) {
        // Each case starts from <anterior/>. It must fail with the usual "Error " message and
        // leave that document loaded.
        IXMLCursor c = Loaded(QStringLiteral("<anterior/>"));
        const QString error = MessageOf([&] { c->LoadXML(text); });
        EXPECT_TRUE(error.startsWith(QStringLiteral("Error "))) << error.toStdString();
        EXPECT_EQ(c->GetName(), QStringLiteral("anterior"));
    }
    // The wide one parses by itself; the DOM refuses it for what it would expand to.
    try {
        // Loading through xml::Document directly shows that the refusal comes from the DOM's own
        // expansion limit, reported in EParseError's Reason.
        xml::Document::create().loadXML(cases[2]);
        ADD_FAILURE() << "loaded";
    } catch (const xml::EParseError& e) {
        EXPECT_TRUE(e.Reason.contains(QStringLiteral("se expandem em mais de"))) << e.Reason.toStdString();
    }
    // Modest use of entities still reads as the text they stand for.
    IXMLCursor c = Loaded(QStringLiteral("<!DOCTYPE c [<!ENTITY emp 'Orvex &amp; Cia'><!ENTITY dois '&emp;/&emp;'>]>"
                                         "<c><v>&dois;</v></c>"));
    EXPECT_EQ(c->GetValue(QStringLiteral("v")), QStringLiteral("Orvex & Cia/Orvex & Cia"));
}
