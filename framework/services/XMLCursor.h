// A cursor over a list of sibling nodes of one XML document. Cursors made
// from one another share the document and see each other's changes at once.
#pragma once

#include "rtl/SysUtils.h"
#include "xml/Dom.h"

#include <memory>

class TXMLCursor;
using IXMLCursor = std::shared_ptr<TXMLCursor>;

class TXMLCursor {
public:
    TXMLCursor() = default;
    static IXMLCursor Create() { return std::make_shared<TXMLCursor>(); }

    // Appends element Name (text Value when not empty) under the current node
    // and returns a cursor on it; without a document, Name becomes the root.
    IXMLCursor AppendChild(const rtl::String& Name, const rtl::String& Value);
    // Deep copies of every node of Cursor's list as last children of the current node.
    void AppendXMLCursor(const IXMLCursor& Cursor);
    rtl::String GetXML() const;
    int Count() const;
    void Delete();
    IXMLCursor Document() const;
    // EOF is taken by the C library.
    bool Eof() const;
    void First();
    rtl::String GetName() const;
    rtl::String GetValue(const rtl::String& Path) const;
    IXMLCursor InsertBefore(const rtl::String& Name, const rtl::String& Value);
    IXMLCursor InsertAfter(const rtl::String& Name, const rtl::String& Value);
    void Last();
    void Load(const rtl::String& Source);
    void LoadXML(const rtl::String& XML);
    void MoveTo(int Index);
    void Next();
    int RecNo() const;
    void ReplaceWithXMLCursor(const IXMLCursor& Cursor);
    void Save(const rtl::String& FileName) const;
    IXMLCursor Select(const rtl::String& Path) const;
    void SetAttribute(const rtl::String& Name, const rtl::String& Value);
    void SetValue(const rtl::String& Path, const rtl::String& Value);
    void SetCData(const rtl::String& Name, const rtl::String& Value);
    rtl::String GetNodeXML() const;
    xml::Document XMLDOMDocument() const { return FXMLDOMDocument; }
    xml::Node CurrentNode() const { return FCurrentNode; }
    rtl::String Values(const rtl::String& Path) const { return GetValue(Path); }
    void Values(const rtl::String& Path, const rtl::String& Value) { SetValue(Path, Value); }

    // The list the cursor walks.
    xml::NodeList GetNodeList() const { return FNodeList; }

private:
    static IXMLCursor Over(const xml::Document& doc, const xml::NodeList& list, int index);
    void TakeLoadedRoot(const xml::Document& doc);
    IXMLCursor InsertSibling(const rtl::String& Name, const rtl::String& Value, bool after);

    xml::Document FXMLDOMDocument;
    xml::NodeList FNodeList;
    int FIndex = -1;
    bool FEOF = true;
    xml::Node FCurrentNode;
};
