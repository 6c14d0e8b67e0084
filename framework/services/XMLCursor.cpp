/*
 * Implements the XML cursor. A cursor holds a shared document, a list of sibling nodes, an index
 * into that list and the node at that index. Only MoveTo and Next change the index. Calls that
 * create or select nodes return new cursors over the same document through Over, so all the
 * cursors see each other's edits. Load and LoadXML reuse the current document when there is one,
 * then point the list at its root element.
 */
#include "framework/services/XMLCursor.h"

#include <QDir>
#include <QUrl>

using rtl::String;

namespace {

// Callers pass Windows-style names ("..\Config\x.xml") and file: URLs.
String LocalFile(const String& source) {
    String name = source;
    // A file: URL is turned into a local path first. Backslashes then become slashes, so
    // ..\Config\x.xml is read as ../Config/x.xml.
    if (name.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) name = QUrl(name).toLocalFile();
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name;
}

xml::EParseError Reported(const xml::EParseError& e, const String& address) {
    // Keeps the parse error's code, line and column and only rewrites Message to include them, the
    // address and the offending text; LoadXML passes an empty address.
    xml::EParseError r(e);
    r.Message = QStringLiteral("Error %1 on line %2, char %3 in \"%4\"\r\n\r\n%5")
                    .arg(QString::number(e.ErrorCode), QString::number(e.Line), QString::number(e.Column), address,
                         e.SourceText);
    return r;
}

xml::Node NewElement(xml::Document& doc, const String& name, const String& value) {
    xml::Node e = doc.createElement(name);
    // An empty Value adds no text node, so the element is written empty.
    if (!value.isEmpty()) e.setText(value);
    return e;
}

// A linear search by node identity that returns -1 when the node is not in the list.
int PositionOf(const xml::NodeList& list, const xml::Node& node) {
    const int n = list.count();
    for (int i = 0; i < n; ++i)
        if (list.item(i) == node) return i;
    return -1;
}

}  // namespace

IXMLCursor TXMLCursor::Over(const xml::Document& doc, const xml::NodeList& list, int index) {
    IXMLCursor c = Create();
    c->FXMLDOMDocument = doc;
    c->FNodeList = list;
    // A negative index leaves the new cursor unpositioned, at EOF. Select uses this for an empty
    // result.
    if (index >= 0) c->MoveTo(index);
    return c;
}

void TXMLCursor::TakeLoadedRoot(const xml::Document& doc) {
    FXMLDOMDocument = doc;
    if (doc.documentElement()) {
        // The list holds only the root element, so after a load the cursor stands on it at index
        // 0.
        FNodeList = doc.selectNodes(QStringLiteral("/*"));
        MoveTo(0);
    } else {
        // A document without a root leaves an empty list and the cursor at EOF.
        FNodeList = {};
        MoveTo(-1);
    }
}

IXMLCursor TXMLCursor::AppendChild(const String& Name, const String& Value) {
    // With no document, Name becomes the root and this cursor moves onto it; the returned cursor
    // is a second view of the same root.
    if (!FXMLDOMDocument) {
        xml::Document doc = xml::Document::create();
        doc.asNode().appendChild(NewElement(doc, Name, Value));
        FXMLDOMDocument = doc;
        FNodeList = doc.childNodes();
        MoveTo(0);
        return Over(doc, doc.childNodes(), 0);
    }
    // Returns null, not an empty cursor, when there is no current node.
    if (!FCurrentNode) return nullptr;
    FCurrentNode.appendChild(NewElement(FXMLDOMDocument, Name, Value));
    const xml::NodeList children = FCurrentNode.childNodes();
    // The new element is the last child, so the returned cursor walks all of the current node's
    // children and stands on the last one.
    return Over(FXMLDOMDocument, children, children.count() - 1);
}

void TXMLCursor::AppendXMLCursor(const IXMLCursor& Cursor) {
    // A copy of the list first: it may be live over the very nodes we append to.
    const std::vector<xml::Node> nodes = Cursor ? Cursor->GetNodeList().snapshot() : std::vector<xml::Node>();
    if (nodes.empty()) return;
    if (!FXMLDOMDocument) {
        if (nodes.size() > 1)
            throw rtl::Exception(QStringLiteral(
                "TXMLCursor.AppendXMLCursor - Cannot add XMLCursor to current since it has more than one element."));
        xml::Document doc = xml::Document::create();
        // importNode with a deep copy brings the node into the new document and leaves the source
        // untouched.
        doc.asNode().appendChild(doc.importNode(nodes.front(), true));
        FXMLDOMDocument = doc;
        FNodeList = doc.childNodes();
        MoveTo(0);
        return;
    }
    if (!FCurrentNode) return;
    // Each node is copied deep, in list order, after the current node's existing children.
    for (const xml::Node& n : nodes) FCurrentNode.appendChild(FXMLDOMDocument.importNode(n, true));
}

String TXMLCursor::GetXML() const {
    if (!FCurrentNode) return {};
    const xml::Node parent = FCurrentNode.parentNode();
    // Returns the parent's markup, not the node's own: for a cursor on an element under <a>,
    // GetXML gives the whole of <a>…</a>. A node without a parent falls back to GetNodeXML.
    return parent ? parent.xml() : GetNodeXML();
}

int TXMLCursor::Count() const { return FNodeList.count(); }

void TXMLCursor::Delete() {
    if (!FCurrentNode) return;
    FCurrentNode.remove();
    // Count is read after the removal, so a list that shrank with it moves the cursor onto the
    // next node, or onto the last one when it was past the end. With 3 nodes and the cursor at
    // index 2, deleting leaves 2 nodes and the cursor moves to 1.
    const int count = Count();
    if (count == 0) {
        MoveTo(-1);
        return;
    }
    MoveTo(FIndex < count ? FIndex : count - 1);
}

IXMLCursor TXMLCursor::Document() const {
    if (!FXMLDOMDocument) return nullptr;
    // Returns a new cursor over the document's top-level nodes, standing on the first of them.
    return Over(FXMLDOMDocument, FXMLDOMDocument.childNodes(), 0);
}

// Either the flag or index -1 counts as EOF, so a cursor that has never moved is already at the
// end.
bool TXMLCursor::Eof() const { return FEOF || FIndex == -1; }

void TXMLCursor::First() { MoveTo(0); }

String TXMLCursor::GetName() const { return FCurrentNode.nodeName(); }

String TXMLCursor::GetValue(const String& Path) const {
    if (!FCurrentNode) return {};
    return FCurrentNode.selectSingleNode(Path).text();
}

IXMLCursor TXMLCursor::InsertSibling(const String& Name, const String& Value, bool after) {
    // Without a document, inserting a sibling becomes creating the root.
    if (!FXMLDOMDocument) return AppendChild(Name, Value);
    if (!FCurrentNode) return nullptr;
    xml::Node parent = FCurrentNode.parentNode();
    // The root element still has the document as its parent (GetNodeXML relies on this), so only a
    // detached node raises here.
    if (!parent) throw xml::EDOMError(QStringLiteral("O nó atual %1 não tem pai").arg(GetName()));
    // For after, the new node is inserted in front of the current node's next sibling.
    parent.insertBefore(NewElement(FXMLDOMDocument, Name, Value), after ? FCurrentNode.nextSibling() : FCurrentNode);
    const xml::NodeList siblings = parent.childNodes();
    const int pos = PositionOf(siblings, FCurrentNode);
    // The position is looked up again after the insertion. With the current node at 2, after gives
    // a cursor on 3. Before pushes the current node to 3, so pos-1 is 2, the new node.
    return Over(FXMLDOMDocument, siblings, after ? pos + 1 : pos - 1);
}

IXMLCursor TXMLCursor::InsertBefore(const String& Name, const String& Value) {
    return InsertSibling(Name, Value, false);
}

IXMLCursor TXMLCursor::InsertAfter(const String& Name, const String& Value) {
    return InsertSibling(Name, Value, true);
}

// On an empty list MoveTo returns at once, so Last leaves the cursor at EOF instead of raising.
void TXMLCursor::Last() { MoveTo(Count() - 1); }

void TXMLCursor::Load(const String& Source) {
    // A cursor that already has a document loads into that same document, which the other cursors
    // share.
    xml::Document doc = FXMLDOMDocument ? FXMLDOMDocument : xml::Document::create();
    try {
        doc.load(LocalFile(Source));
    } catch (const xml::EParseError& e) {
        // Rethrown with the source address, so the message says which file failed to parse.
        throw Reported(e, Source);
    }
    TakeLoadedRoot(doc);
}

void TXMLCursor::LoadXML(const String& XML) {
    xml::Document doc = FXMLDOMDocument ? FXMLDOMDocument : xml::Document::create();
    try {
        doc.loadXML(XML);
    } catch (const xml::EParseError& e) {
        throw Reported(e, String());
    }
    TakeLoadedRoot(doc);
}

void TXMLCursor::MoveTo(int Index) {
    // The state is cleared before the range check, so an out-of-range index throws with the cursor
    // already at EOF and on no node.
    FIndex = -1;
    FEOF = true;
    FCurrentNode = {};
    const int count = Count();
    if (count == 0) return;
    // Valid indexes run from 0 to count-1; MoveTo(5) on 3 nodes reports 5/3.
    if (Index < 0 || Index >= count)
        throw rtl::Exception(QStringLiteral("TXMLCursor.MoveTo - Index out of range: %1/%2").arg(Index).arg(count));
    FIndex = Index;
    FEOF = false;
    FCurrentNode = FNodeList.item(Index);
}

void TXMLCursor::Next() {
    // ">=": a list that shrank under the cursor must still end the walk.
    if (FIndex + 1 >= Count()) {
        // At the end only the flag changes; FIndex and FCurrentNode stay on the last node.
        FEOF = true;
        return;
    }
    ++FIndex;
    FEOF = false;
    FCurrentNode = FNodeList.item(FIndex);
}

// Returns -1 when the cursor stands on no node.
int TXMLCursor::RecNo() const { return FIndex; }

void TXMLCursor::ReplaceWithXMLCursor(const IXMLCursor& Cursor) {
    if (!FXMLDOMDocument) throw rtl::Exception(QStringLiteral("TXMLCursor.ReplaceWithXMLCursor - FXMLDOMDocument = nil"));
    if (!FCurrentNode) return;
    xml::Node parent = FCurrentNode.parentNode();
    if (!parent) return;
    std::vector<xml::Node> copies;
    // All the copies are imported before anything is removed, so a failing import leaves the
    // document as it was.
    if (Cursor)
        for (const xml::Node& n : Cursor->GetNodeList().snapshot()) copies.push_back(FXMLDOMDocument.importNode(n, true));
    // The old node goes first so that the root element itself can be replaced;
    // a copy the parent refuses puts it back.
    const xml::Node old = FCurrentNode;
    // ref is taken before the removal so that the copies land exactly where the old node was; a
    // null ref means the old node was the last child.
    const xml::Node ref = old.nextSibling();
    xml::Node(old).remove();
    std::vector<xml::Node> inserted;
    try {
        for (const xml::Node& c : copies) inserted.push_back(parent.insertBefore(c, ref));
    } catch (...) {
        for (xml::Node& n : inserted) n.remove();
        parent.insertBefore(old, ref);
        throw;
    }
    // Afterwards the cursor walks all of the parent's children from the first, not only the
    // replacement nodes.
    FNodeList = parent.childNodes();
    MoveTo(0);
}

void TXMLCursor::Save(const String& FileName) const {
    // Without a document nothing is written and no file is created.
    if (!FXMLDOMDocument) return;
    const String file = LocalFile(FileName);
    const String folder = rtl::ExtractFilePath(file);
    // Missing folders are created, every level of them, before the save.
    if (!folder.isEmpty() && !QDir(folder).exists()) QDir().mkpath(folder);
    FXMLDOMDocument.save(file);
}

IXMLCursor TXMLCursor::Select(const String& Path) const {
    // No current node gives an empty cursor at EOF rather than null.
    if (!FCurrentNode) return Over(FXMLDOMDocument, {}, -1);
    const xml::NodeList list =
        Path == QLatin1String("*") ? FCurrentNode.childNodes() : FCurrentNode.selectNodes(Path);
    return Over(FXMLDOMDocument, list, 0);
}

void TXMLCursor::SetAttribute(const String& Name, const String& Value) {
    if (FCurrentNode) FCurrentNode.setAttribute(Name, Value);
}

void TXMLCursor::SetValue(const String& Path, const String& Value) {
    if (!FCurrentNode) return;
    // A leading @ writes an attribute: "@id" sets the attribute id.
    if (Path.startsWith(QLatin1Char('@'))) {
        SetAttribute(Path.mid(1), Value);
        return;
    }
    xml::Node node = FCurrentNode.selectSingleNode(Path);
    // A path that matches nothing is created as one child element named by the whole of Path.
    if (!node) node = FCurrentNode.appendChild(FXMLDOMDocument.createElement(Path));
    node.setText(Value);
}

void TXMLCursor::SetCData(const String& Name, const String& Value) {
    if (!FCurrentNode) return;
    xml::Node node = FCurrentNode.selectSingleNode(Name);
    if (!node) node = FCurrentNode.appendChild(FXMLDOMDocument.createElement(Name));
    // An existing first child, text or CDATA, has its text replaced. Only an element with no
    // children gets a new CDATA section.
    xml::Node first = node.childNodes().item(0);
    if (first) first.setText(Value);
    else node.appendChild(FXMLDOMDocument.createCDATASection(Value));
}

String TXMLCursor::GetNodeXML() const {
    if (!FCurrentNode) return {};
    const xml::Node parent = FCurrentNode.parentNode();
    // A node without a parent returns the whole document's markup.
    if (!parent) return FXMLDOMDocument.xml();
    // For the root element, the document's markup is returned, so the other top-level nodes come
    // with it.
    if (parent.type() == xml::NodeType::Document && FCurrentNode.type() == xml::NodeType::Element) return parent.xml();
    return FCurrentNode.xml();
}
