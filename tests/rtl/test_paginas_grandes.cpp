/*
 * Runs the large-pages probe as a child process under a chosen GLIBC_TUNABLES and checks what it
 * reports. roda gives the child a fresh temporary start-count file and the parent's environment
 * with GLIBC_TUNABLES removed or set, then parses its key:value output into a map, keeping the arg
 * lines in order in a separate list. sistemaOfereceTHP decides which expectations apply: when
 * transparent huge pages are off, the child must start only once and leave the variable as it was.
 */
#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct Relato {
    QMap<QString, QString> campos;
    QStringList args;
};

Relato roda(const QString& tunables, bool definido, const QStringList& args) {
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("GLIBC_TUNABLES"));
    if (definido) env.insert(QStringLiteral("GLIBC_TUNABLES"), tunables);
    p.setProcessEnvironment(env);
    // The first argument is a new count file in a fresh directory, so each call counts its starts
    // from zero; the other arguments are passed on for the child to echo back.
    p.start(QStringLiteral(PROGRAMA_SONDA_PAGINAS), QStringList{dir.filePath(QStringLiteral("inicios"))} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    Relato r;
    // Only the first colon splits a line, so colons inside a value are kept; SkipEmptyParts drops
    // the empty piece after the final newline.
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype i = l.indexOf(u':');
        if (l.startsWith(QLatin1String("arg:"))) r.args << l.mid(i + 1);
        else r.campos[l.left(i)] = l.mid(i + 1);
    }
    return r;
}

// Huge pages count as on offer when the file can be read and "[never]" is not the selected mode.
bool sistemaOfereceTHP() {
    QFile f(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return f.open(QIODevice::ReadOnly) && !f.readAll().contains("[never]");
}

}  // namespace

// With huge pages on offer the program starts once more with glibc.malloc.hugetlb=1 added after
// any tunables already set. When the user has already set hugetlb, that setting is kept and there
// is no restart. The arguments, with quotes, an empty one and non-Latin text, must survive the
// restart unchanged.
TEST(HeapLargePages, StartsAgainOnceWithTheAllocatorSettingAndKeepsWhatItWasGiven) {
    const bool thp = sistemaOfereceTHP();
    const QStringList args{QStringLiteral("ação 'x' \"y\""), QString(), QStringLiteral("--z=1 2"), QStringLiteral("日本")};
    struct Caso {
        const char* nome;
        bool definido;
        QString antes;
        int inicios;       // with huge pages on offer
        QString depois;    // with huge pages on offer
        bool marcado;      // heap marked for huge pages (glibc's allocator, huge pages on offer)
    } casos[] = {
        {"unset", false, QString(), 2, QStringLiteral("glibc.malloc.hugetlb=1"), true},
        {"empty", true, QString(), 2, QStringLiteral("glibc.malloc.hugetlb=1"), true},
        {"other tunables kept", true, QStringLiteral("glibc.malloc.arena_max=2"), 2,
         QStringLiteral("glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"), true},
        {"the user's own choice wins", true, QStringLiteral("glibc.malloc.hugetlb=0"), 1,
         QStringLiteral("glibc.malloc.hugetlb=0"), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Relato r = roda(c.antes, c.definido, args);
        const QString semMudanca = c.definido ? c.antes : QStringLiteral("-");
        EXPECT_EQ(r.campos.value(QStringLiteral("starts")).toInt(), thp ? c.inicios : 1);
        EXPECT_EQ(r.campos.value(QStringLiteral("tunables")), thp ? c.depois : semMudanca);
        EXPECT_EQ(r.args, args);
        // The heap flag is checked only under glibc's allocator, since a sanitizer's allocator
        // ignores the tunable.
        if (r.campos.value(QStringLiteral("sanitizer")) == QLatin1String("0"))
            EXPECT_EQ(r.campos.value(QStringLiteral("largeheap")) == QLatin1String("1"), thp && c.marcado);
    }
}
