// Temporary folders, .udl files and small databases for the ADO tests.
#pragma once

#include "ado/ADODB.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>

namespace adotest {

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// As Windows writes a data link file: UTF-16LE with BOM, CR LF line ends.
inline QByteArray udlUtf16(const QString& initString) {
    const QString text = QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n") + initString + QStringLiteral("\r\n");
    QByteArray b("\xFF\xFE", 2);
    b.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return b;
}

// Runs f and returns the message of the rtl::Exception it raised ('' when none).
inline QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.Message;
    }
    return QString();
}

// A new SQLite database file with nothing in it but its header.
inline void createDatabaseFile(const QString& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// A connection to an emulated database in a temporary folder.
struct EmulatedDb {
    QTemporaryDir dir;
    std::unique_ptr<ado::TADOConnection> conn = std::make_unique<ado::TADOConnection>();
    std::unique_ptr<ado::TADOQuery> q = std::make_unique<ado::TADOQuery>();

    explicit EmulatedDb(const QString& dialect) {
        createDatabaseFile(dir.filePath(QStringLiteral("db.sqlite")));
        writeBytes(dir.filePath(QStringLiteral("db.udl")),
                   udlUtf16(QStringLiteral("Provider=OxSQLite.1;Data Source=db.sqlite;Extended Properties=\"Dialect=%1\"").arg(dialect)));
        conn->SetConnectionString(QStringLiteral("FILE NAME=") + dir.filePath(QStringLiteral("db.udl")));
        conn->SetLoginPrompt(false);
        conn->Open();
        q->SetConnection(conn.get());
    }
    int exec(const QString& sql) {
        q->SQL().clear();
        q->SQL() << sql;
        return q->ExecSQL();
    }
    ado::TADOQuery& open(const QString& sql) {
        q->Close();
        q->SQL().clear();
        q->SQL() << sql;
        q->Open();
        return *q;
    }
    QString scalar(const QString& sql) { return open(sql).Fields(0)->AsString(); }
    // All rows of a query, columns joined by "|", NULL shown as <null>.
    QStringList rows(const QString& sql) {
        QStringList out;
        auto& query = open(sql);
        for (; !query.Eof(); query.Next()) {
            QStringList cols;
            for (int i = 0; i < query.FieldCount(); ++i)
                cols << (query.Fields(i)->IsNull() ? QStringLiteral("<null>") : query.Fields(i)->AsString());
            out << cols.join(QLatin1Char('|'));
        }
        return out;
    }
};

}  // namespace adotest
