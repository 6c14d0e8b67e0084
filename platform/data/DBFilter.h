// Local filter expressions: a tokenizer and a recursive-descent parser.
//   expr      := and { OR and }
//   and       := not { AND not }
//   not       := NOT not | primary
//   primary   := '(' expr ')' | operand ( compare operand | IS [NOT] NULL )
//   operand   := field | 'text' | number | TRUE | FALSE | NULL
//   compare   := = | <> | != | < | > | <= | >=
// Field names are plain words or [bracketed]; '' inside a text is one quote.
// A text compared with a numeric, date or boolean field is read as that type
// (dates in the process format); a text ending in * matches as a prefix
// unless partial compare is off. A comparison with Null is false.
#pragma once

#include "DB.h"

namespace data::filter {

struct FieldRef {
    int slot = -1;
    TFieldType type = ftUnknown;
    String name;
};

class Expr {
public:
    virtual ~Expr() = default;
    virtual Variant Eval(const std::function<Variant(int slot)>& read, TFilterOptions options) const = 0;
};

// Raises EDatabaseError for a bad expression or an unknown field (resolve raises for that).
std::shared_ptr<Expr> Parse(const String& text, const std::function<FieldRef(const String& name)>& resolve);
bool Accepts(const Expr& e, const std::function<Variant(int slot)>& read, TFilterOptions options);

// Reads a date, or a date and time, in the process format (also yyyy-mm-dd).
bool TryTextToDateTime(const String& text, rtl::TDateTime& out);

}  // namespace data::filter
