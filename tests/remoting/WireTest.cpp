/*
 * Tests the remoting wire format by encoding values, requests and replies and decoding them back,
 * then comparing the results with the originals. They also check the exact bytes of a few
 * encodings and check that malformed or oversized input is refused with an EROProtocolError. The
 * value tests register the login struct and array types first, because complex values are encoded
 * and decoded by their registered type names.
 */
#include "Cases.h"

#include "remoting/Message.h"
#include "remoting/Wire.h"

using namespace remoting;
using namespace remoting_test;

TEST(RemotingWire, EveryVariantKindRoundTrips) {
    // Each shared case must decode to a value ExpectSame accepts as equal to the original, and the
    // case name is passed along so a failure says which kind broke.
    for (const auto& c : VariantCases()) ExpectSame(c.value, DecodeVariant(EncodeVariant(c.value)), c.name);
}

TEST(RemotingWire, UnassignedNullAndIntegerWidthsStayApart) {
    // Distinct encodings, not just distinct decodings.
    EXPECT_NE(EncodeVariant(Variant()), EncodeVariant(Variant::Null()));
    // Same number, different declared width, so the width must be written on the wire; otherwise a
    // varByte and a varWord would read back as one kind.
    EXPECT_NE(EncodeVariant(Variant::Typed(rtl::varByte, 1)), EncodeVariant(Variant::Typed(rtl::varWord, 1)));
    // A plain Variant(1) and a typed varInt64 of 1 must also encode differently.
    EXPECT_NE(EncodeVariant(Variant(1)), EncodeVariant(Variant::Typed(rtl::varInt64, 1)));
}

TEST(RemotingWire, BlobsAreCompact) {
    // 300 bytes of data in a bin: 3 bytes of header, not one value per byte.
    EXPECT_EQ(EncodeVariant(byteArray(0, 300)).size(), 303u);
}

TEST(RemotingWire, ByteArraysTravelAsOneBinAndArriveAsOneBuffer) {
    // MessagePack bin 16: 0xc5, the length as two bytes big-endian, then the bytes as they are.
    const QByteArray bytes = everyByte();
    // The length bytes 0x02 0x00 read big-endian give 0x0200 = 512, the number of bytes copied
    // after the header.
    const std::string bin = std::string("\xc5\x02\x00", 3) + std::string(bytes.constData(), 512);
    EXPECT_EQ(EncodeVariant(Variant::FromBytes(bytes)), bin);
    // A varByte array filled item by item must give exactly the same bin as FromBytes, so both
    // shapes of byte data share one encoding.
    Variant filled = Variant::CreateArray(0, 511, rtl::varByte);
    // i % 256 wraps the values 0..255 twice over the 512 items.
    for (int i = 0; i < 512; ++i) filled[i] = Variant::Typed(rtl::varByte, i % 256);
    EXPECT_EQ(EncodeVariant(filled), bin);
    const Variant back = DecodeVariant(bin);
    ASSERT_NE(back.PackedBytes(), nullptr);
    // The decoded value carries a packed buffer rather than 512 separate items, and that buffer
    // holds the original bytes.
    EXPECT_EQ(*back.PackedBytes(), bytes);
    EXPECT_EQ(DecodeVariant(std::string("\xc4\x00", 2)).Count(), 0);  // empty bin: an empty byte array
}

// A reply's data packet is read where it lies in the reply's buffer, and
// lives on when the buffer's other users are gone; a small array is a copy,
// so it never keeps a large reply alive.
TEST(RemotingWire, ALargeByteArrayOfAReplySharesItsBuffer) {
    // 100000 bytes is large enough to be shared with the reply's buffer; the "small" array of
    // everyByte is expected to be copied.
    QByteArray big(100000, Qt::Uninitialized);
    // i * 7 truncated to char gives a varying pattern, so the later comparison would catch shifted
    // or stale bytes.
    for (int i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    const QByteArray small = everyByte();
    Response r;
    r.Id = 4;
    r.Parameters.Add(QStringLiteral("Small"), Variant::FromBytes(small)).Add(QStringLiteral("Big"), Variant::FromBytes(big));
    QByteArray reply = QByteArray::fromStdString(EncodeResponse(r));
    Response back = DecodeResponse(reply);
    const QByteArray got = *back.Parameters[QStringLiteral("Big")].AsVariant().PackedBytes();
    const QByteArray gotSmall = *back.Parameters[QStringLiteral("Small")].AsVariant().PackedBytes();
    const auto inReply = [&](const QByteArray& b) {
        // A pointer range test: the data lies inside the reply only if its start is between the
        // reply's first byte and one past its last.
        return b.constData() >= reply.constData() && b.constData() < reply.constData() + reply.size();
    };
    EXPECT_TRUE(inReply(got));
    EXPECT_FALSE(inReply(gotSmall));
    // Dropping the reply and the decoded response leaves got as the only holder of the shared
    // data; the comparison below shows that the data outlives them.
    reply = QByteArray();
    back = Response();
    EXPECT_EQ(got, big);
    EXPECT_EQ(gotSmall, small);
}

TEST(RemotingWire, MalformedBytesRaiseProtocolErrors) {
    // A valid 2 x 2 array whose last byte is cut off gives the "truncated" case.
    const std::string array2x2 = EncodeVariant(Variant::CreateArray({{0, 1}, {0, 1}}));
    std::string deep;
    for (int i = 0; i < 200; ++i) deep += '\x91';  // array of one element, nested 200 times
    deep += '\xc0';
    std::string hugeBounds = EncodeVariant(Variant::CreateArray(0, 0));
    hugeBounds[11] = '\x7f';  // high bound of the header made enormous; one item present
    std::string badElementKind = EncodeVariant(Variant::CreateArray(0, 0));
    badElementKind[4] = '\x20';  // element kind of the header made an array kind
    std::string oddElementKind = EncodeVariant(Variant::CreateArray(0, 0));
    oddElementKind[5] = '\x7f';  // no such kind
    // Every input must throw EROProtocolError; any other exception type escapes the loop and fails
    // the test.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", std::string()},
        {"truncated", array2x2.substr(0, array2x2.size() - 1)},
        {"trailing", EncodeVariant(Variant(1)) + '\x01'},
        {"unknown ext", std::string("\xd4\x63\x00", 3)},
        {"map is not a Variant", std::string("\x80", 1)},
        {"array without header", std::string("\x91\x01", 2)},
        {"bounds larger than items", hugeBounds},
        {"nested too deeply", deep},
        {"bad typed int kind", std::string("\xc7\x09\x01\x07\0\0\0\0\0\0\0\0", 12)},
        {"bin shorter than its length", std::string("\xc4\x05\x00\x01", 4)},
        {"array element kind that is an array", badElementKind},
        {"unknown array element kind", oddElementKind},
    };
    for (const auto& [name, bytes] : cases) {
        try {
            DecodeVariant(bytes);
            // ADD_FAILURE rather than FAIL, so one input that decodes still lets the remaining
            // cases run.
            ADD_FAILURE() << name << " decoded";
        } catch (const EROProtocolError& e) {
            // The user reads why, in Portuguese.
            EXPECT_TRUE(e.Message.startsWith(QStringLiteral("Mensagem malformada: "))) << name << ": " << e.Message.toStdString();
        }
    }
}

TEST(RemotingWire, DeclaredElementCountsAreBoundedByTheBytesReceived) {
    // Five-byte frames that declare 2^32-1 elements, alone and inside a message:
    // refused from the count, before room for the elements is set aside.
    const std::string array32("\xdd\xff\xff\xff\xff", 5);
    const std::string map32("\xdf\xff\xff\xff\xff", 5);
    std::string manyNested;  // each level declares far more than what follows
    // Twenty levels of three bytes each make 60 bytes in all, yet every level declares 65535
    // elements.
    for (int i = 0; i < 20; ++i) manyNested += std::string("\xdc\xff\xff", 3);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"array of 2^32-1", array32},
        {"map of 2^32-1", map32},
        {"request envelope of 2^32-1", std::string("\x96\x01\x00\x01\xa1s\xa1m", 8) + array32},
        {"nested arrays of 65535", manyNested},
    };
    for (const auto& [name, bytes] : cases) {
        // Each input is given to all three decoders, and every one must refuse it with the same
        // count message. This shows that the byte bound applies whichever decoder is called.
        for (int kind = 0; kind < 3; ++kind) {
            try {
                if (kind == 0) DecodeVariant(bytes);
                if (kind == 1) DecodeRequest(bytes);
                if (kind == 2) DecodeResponse(bytes);
                ADD_FAILURE() << name << " decoded";
            } catch (const EROProtocolError& e) {
                EXPECT_TRUE(e.Message.contains(QStringLiteral("mais elementos declarados do que os bytes comportam")))
                    << name << ": " << e.Message.toStdString();
            }
        }
    }
    // A message whose counts fit its bytes still decodes.
    Variant big = Variant::CreateArray(0, 9999);
    for (int i = 0; i < 10000; ++i) big[i] = Variant::Null();
    // Ten thousand nulls do fit within their encoded bytes, so the bound must not refuse an honest
    // large array.
    EXPECT_EQ(DecodeVariant(EncodeVariant(big)).Count(), 10000);
}

// ---------------------------------------------------------------- values

namespace {
// Each test that needs these types calls this function, so one run of several such tests registers
// the same names more than once.
void registerLoginTypes() {
    RegisterStructType(QStringLiteral("TVariaveisStruct"),
                       {{QStringLiteral("Nome"), QStringLiteral("String")}, {QStringLiteral("Valor"), QStringLiteral("Variant")}});
    RegisterArrayType(QStringLiteral("TVariaveisStructArray"), QStringLiteral("TVariaveisStruct"));
}
}  // namespace

TEST(RemotingValues, StructArrayRoundTripsWithFieldsInOrder) {
    registerLoginTypes();
    Value arr = Value::Array(QStringLiteral("TVariaveisStructArray"));
    arr.Resize(2);
    arr.Item(0).Field(QStringLiteral("Nome")) = QStringLiteral("UserId");
    arr.Item(0).Field(QStringLiteral("Valor")) = Variant::Typed(rtl::varSmallint, 7);
    arr.Item(1).Field(QStringLiteral("Nome")) = QStringLiteral("competencia");
    arr.Item(1).Field(QStringLiteral("Valor")) = Variant::FromDate(45322);
    const Value back = DecodeValue(EncodeValue(arr));
    EXPECT_EQ(back, arr);
    ASSERT_EQ(back.Count(), 2);
    // Fields come back in their declared order, not in some sorted order.
    EXPECT_EQ(back.Item(1).Fields()[0].first, QStringLiteral("Nome"));
    // Looked up as "valor" in lower case, the field registered as "Valor" is still found, and the
    // date kind survives the round trip.
    EXPECT_EQ(back.Item(1).Field(QStringLiteral("valor")).AsVariant().VarType(), rtl::varDate);
}

TEST(RemotingValues, ArrayIndexErrorsNameTheIndex) {
    registerLoginTypes();
    Value arr = Value::Array(QStringLiteral("TVariaveisStructArray"));
    arr.Resize(3);
    // Resize fills the new slots with structs of the element type whose fields read as the empty
    // Value.
    EXPECT_EQ(arr.Item(2).Field(QStringLiteral("Nome")), Value());  // new items are empty structs
    EXPECT_TRUE(arr.Item(2).IsStruct());
    try {
        // With 3 items the valid indexes are 0..2, so index 5 is out of range and its number
        // appears in the message.
        arr.Item(5);
        FAIL() << "no exception";
    } catch (const EROException& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Índice de matriz fora dos limites (5)."));
    }
    try {
        // Index 3 is one past the last item, and Delete reports it with its own message.
        arr.Delete(3);
        FAIL() << "no exception";
    } catch (const EROException& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Índice inválido 3"));
    }
}

TEST(RemotingValues, VariantListTravelsAsNameValuePairs) {
    VariantList session;
    session.Set(QStringLiteral("UserId"), Variant(12));
    session.Set(QStringLiteral("Rs_Orvex2000_SessionID"), Variant::Null());
    session.Set(QStringLiteral("ClientId"), Variant::FromDate(45000.25));
    // Replacing in place keeps UserId at position 0 with the value 13, so the count stays at 3.
    session.Set(QStringLiteral("userid"), Variant(13));  // same name, any case: replaced in place
    const VariantList back = VariantList::FromValue(DecodeValue(EncodeValue(session.ToValue())));
    EXPECT_EQ(back, session);
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.Entries()[0].second.AsInteger(), 13);
    // Names are matched regardless of case; a stored Null stays Null, while an absent name gives
    // Empty.
    EXPECT_TRUE(back.Get(QStringLiteral("RS_ORVEX2000_SESSIONID")).IsNull());
    EXPECT_TRUE(back.Get(QStringLiteral("absent")).IsEmpty());
}

TEST(RemotingValues, UnregisteredAndMismatchedComplexTypesAreRefused) {
    registerLoginTypes();
    // An unregistered struct type is refused at encoding time.
    EXPECT_THROW(EncodeValue(Value::Struct(QStringLiteral("TNoSuchStruct"))), EROProtocolError);
    Value wrong = Value::Array(QStringLiteral("TVariaveisStructArray"));
    wrong.Add(Value(5));  // a scalar where a TVariaveisStruct is declared
    // A scalar placed where the array declares TVariaveisStruct must be refused by either the
    // encoder or the decoder; the check does not say which one.
    EXPECT_THROW(DecodeValue(EncodeValue(wrong)), EROProtocolError);
}

// ------------------------------------------------------------ exceptions

TEST(RemotingExceptions, ErrorResponseCarriesClassMessageAndFields) {
    Response r;
    r.Id = 9;
    r.IsError = true;
    // Error fields travel as name and value pairs, and the test compares them as a whole list.
    r.Error = RemoteError{QStringLiteral("EOxROException"), QStringLiteral("Falha X"),
                          {{QStringLiteral("ErrorCode"), Variant(0)}, {QStringLiteral("ErrorMessage"), Variant(QStringLiteral("Falha X"))}}};
    const Response back = DecodeResponse(EncodeResponse(r));
    EXPECT_TRUE(back.IsError);
    EXPECT_EQ(back.Id, 9u);
    EXPECT_EQ(back.Error.ClassName, r.Error.ClassName);
    EXPECT_EQ(back.Error.Message, r.Error.Message);
    EXPECT_EQ(back.Error.Fields, r.Error.Fields);
}

TEST(RemotingExceptions, RequestsKeepParameterNamesFlagsAndOrder) {
    Request r;
    r.Id = 3;
    r.Service = QStringLiteral("OrvexConnectionManagerService");
    r.Method = QStringLiteral("GetHTTPServerPort");
    // Add returns the list so that calls can be chained; only the third parameter is given an
    // explicit flag, which tests that the flag travels per parameter.
    r.Parameters.Add(QStringLiteral("pServerName"), QStringLiteral("SrvOx2000.DM_Orvex2000_Server"))
        .Add(QStringLiteral("pStartServer"), true)
        .Add(QStringLiteral("pInOut"), Variant::Typed(rtl::varWord, 9), ParamFlag::InOut);
    const Request back = DecodeRequest(EncodeRequest(r));
    EXPECT_EQ(back.Service, r.Service);
    EXPECT_EQ(back.Method, r.Method);
    ASSERT_EQ(back.Parameters.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.Parameters.List()[i].Name, r.Parameters.List()[i].Name);
        EXPECT_EQ(back.Parameters.List()[i].Flag, r.Parameters.List()[i].Flag);
        EXPECT_EQ(back.Parameters.List()[i].Val, r.Parameters.List()[i].Val);
    }
    // A request's bytes are not a valid reply, so the response decoder must refuse them.
    EXPECT_THROW(DecodeResponse(EncodeRequest(r)), EROProtocolError);  // a request is no reply
}
