// The command line as a user runs it: the real binary in a temporary
// working directory.

#include "jet_damage.h"
#include "store/calibration.h"
#include "store/connection.h"
#include "store/server_address.h"
#include "test_support.h"
#include "waybill/calibration_page.h"
#include "waybill/layout.h"
#include "waybill/page_composer.h"
#include "waybill/print_form.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

class TestCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initMakesTheFileWhereTheRuleSays_data();
    void initMakesTheFileWhereTheRuleSays();
    void commandsAndTheMenuUseOneDataFile_data();
    void commandsAndTheMenuUseOneDataFile();
    void missingDataFilesAreTold_data();
    void missingDataFilesAreTold();
    void optionValuesAfterAnEqualsSign_data();
    void optionValuesAfterAnEqualsSign();
    void migrateRefusesWhatDoesNotAddUpUnlessPartial();
    void usage_data();
    void usage();
    void failuresWriteNoFile_data();
    void failuresWriteNoFile();
    void twoImportsAtOnceLeaveOneWorkbook();
    void calibrationMovesThePrintAndLasts();
    void calibrationRefusesBadInput_data();
    void calibrationRefusesBadInput();
    void calibrationPerPrinter();
    void calibrationPageCrossesAtTheItems();
    void onlyItsOwnLeftoversAreRemoved();
    void leftoversGoAtTheNextStart_data();
    void leftoversGoAtTheNextStart();
    void formPicturesAreShownOrRefused_data();
    void formPicturesAreShownOrRefused();
    void tamperedTablesAreNamed_data();
    void tamperedTablesAreNamed();
    void formRowWithoutAUsableCodeIsNamed();
    void fullDiskIsTold_data();
    void fullDiskIsTold();
    void targetsThatAreNoRegularFile_data();
    void targetsThatAreNoRegularFile();
    void shareAddressesAndLeavingAGoneServer_data();
    void shareAddressesAndLeavingAGoneServer();
    void passwordFileOthersCanReadIsNamed();
    void namesThatAreNoTextAreRefused();
    void formsOfTheOfficeTravelWithTheData();
    void recipientsAreAddedFromPastedText();
    void versionIsTold();
};

void TestCli::initMakesTheFileWhereTheRuleSays_data()
{
    QTest::addColumn<QString>("where");    // the working directory: "own", "program" (start.sh's program/)
    QTest::addColumn<QStringList>("args"); // after init
    QTest::addColumn<QString>("made");     // "user", "program", "given"
    QTest::newRow("a folder without data.mdb: the user's data folder") << "own" << QStringList{} << "user";
    QTest::newRow("the program's folder, as start.sh runs it") << "program" << QStringList{} << "program";
    QTest::newRow("--data FILE") << "own" << QStringList{"--data", "given.mdb"} << "given";
    QTest::newRow("--data=FILE, in the program's folder too")
        << "program" << QStringList{"--data=given.mdb"} << "given";
}

void TestCli::initMakesTheFileWhereTheRuleSays()
{
    QFETCH(QString, where);
    QFETCH(QStringList, args);
    QFETCH(QString, made);
    const ScratchHome home;
    TempWorkdir dir(false);
    // start.sh installs the program into program/ and runs ./bin/waybill init there.
    QString binary = QStringLiteral(WAYBILL_BINARY);
    QString workdir = dir.path();
    if (where == QStringLiteral("program")) {
        workdir = dir.file(QStringLiteral("program"));
        QVERIFY(QDir().mkpath(workdir + QStringLiteral("/bin")));
        binary = workdir + QStringLiteral("/bin/waybill");
        QVERIFY(QFile::copy(QStringLiteral(WAYBILL_BINARY), binary));
    }
    const auto init = [&] {
        QProcess process;
        process.setWorkingDirectory(workdir);
        process.setProcessEnvironment(home.environment());
        process.start(binary, QStringList{QStringLiteral("init")} + args);
        process.waitForFinished(120000);
        return Run{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                   QString::fromUtf8(process.readAllStandardError())};
    };
    const QString expected = made == QStringLiteral("user") ? home.userDataFile()
        : made == QStringLiteral("program")                 ? QDir(workdir).filePath(u"data.mdb"_qs)
                                                            : QDir(workdir).filePath(u"given.mdb"_qs);
    const Run first = init();
    QCOMPARE(first.status, 0);
    QVERIFY2(first.out.contains(expected), qPrintable(first.out));
    RawDb raw(expected);
    QCOMPARE(raw.rows(QStringLiteral("select name from sqlite_master where type='table' order by name")),
             (QStringList{QStringLiteral("excel"), QStringLiteral("inrxx"), QStringLiteral("outrxx")}));
    raw.addRecipient(QStringLiteral("inrxx"), QStringLiteral("kept"), QStringLiteral("1"));
    // Nothing else is made: no data.mdb in a folder of the user's own.
    for (const QString &other : {home.userDataFile(), QDir(workdir).filePath(u"data.mdb"_qs)})
        if (other != expected)
            QVERIFY2(!QFileInfo::exists(other), qPrintable(other));

    const Run second = init();
    QCOMPARE(second.status, 1);
    QVERIFY2(second.err.contains(QStringLiteral(u"已存在")), qPrintable(second.err));
    QCOMPARE(raw.rows(QStringLiteral("select 收件人姓名 from inrxx")), QStringList{QStringLiteral("kept")});
}

void TestCli::commandsAndTheMenuUseOneDataFile_data()
{
    QTest::addColumn<bool>("folderHasOne"); // data.mdb in the working directory
    QTest::addColumn<bool>("userHasOne");   // data.mdb in the user's data folder
    QTest::addColumn<QStringList>("data");  // how --data is given, before or after the sub-command
    QTest::addColumn<QString>("used");      // "folder", "user", "given"
    QTest::newRow("scratch home, nothing anywhere: the user's own, made") << false << false << QStringList{} << "user";
    QTest::newRow("no data.mdb here: the user's own") << false << true << QStringList{} << "user";
    QTest::newRow("the folder's data.mdb wins") << true << true << QStringList{} << "folder";
    QTest::newRow("--data FILE wins over both") << true << true << QStringList{"--data", "given/office.mdb"} << "given";
    QTest::newRow("--data=FILE") << true << true << QStringList{"--data=given/office.mdb"} << "given";
    QTest::newRow("--data FOLDER: its data.mdb") << true << false << QStringList{"--data", "given"} << "given";
    QTest::newRow("--data before the sub-command")
        << false << true << QStringList{"before", "--data", "given"} << "given";
}

void TestCli::commandsAndTheMenuUseOneDataFile()
{
    QFETCH(bool, folderHasOne);
    QFETCH(bool, userHasOne);
    QFETCH(QStringList, data);
    QFETCH(QString, used);
    const ScratchHome home;
    TempWorkdir dir(folderHasOne);
    QVERIFY(QDir().mkpath(dir.file(u"given"_qs)));
    const bool givenFolder = !data.isEmpty() && data.last() == u"given"_qs;
    const QString given = dir.file(givenFolder ? u"given/data.mdb"_qs : u"given/office.mdb"_qs);
    schema::createEmptyDatabase(given);
    if (userHasOne) {
        QVERIFY(QDir().mkpath(QFileInfo(home.userDataFile()).absolutePath()));
        schema::createEmptyDatabase(home.userDataFile());
    }
    const bool before = data.value(0) == u"before"_qs;
    if (before)
        data.removeFirst();
    const QStringList add{u"recipients"_qs, u"add"_qs,           u"--field"_qs, u"收件人姓名=甲"_qs,
                          u"--field"_qs,    u"收件地址=北京"_qs, u"--field"_qs, u"手机号码=13800000000"_qs};
    const Run run = runWaybill(before ? data + add : add + data, dir.path(), home.environment());
    QCOMPARE(run.status, 0);
    const QString expected = used == u"folder"_qs ? dir.dbPath() : used == u"user"_qs ? home.userDataFile() : given;
    QCOMPARE(RawDb(expected).rows(u"select 收件人姓名 from inrxx"_qs), QStringList{u"甲"_qs});
    for (const QString &other : {dir.dbPath(), home.userDataFile(), given})
        if (other != expected && QFileInfo::exists(other))
            QCOMPARE(RawDb(other).rows(u"select 收件人姓名 from inrxx"_qs), QStringList{});
    QVERIFY2(folderHasOne || !QFileInfo::exists(dir.dbPath()), "no data.mdb is made in the working directory");
}

void TestCli::missingDataFilesAreTold_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("errContains");
    QTest::newRow("--data naming no file")
        << QStringList{"log", "list", "--data", "gone.mdb"} << 1 << u"找不到数据文件"_qs;
    QTest::newRow("migrate with no data file anywhere") << QStringList{"migrate"} << 1 << u"没有数据文件"_qs;
    QTest::newRow("--data without its file name") << QStringList{"log", "list", "--data"} << 2 << u"--data 后面缺少"_qs;
    QTest::newRow("--data twice") << QStringList{"--data", "a.mdb", "log", "list", "--data=b.mdb"} << 2
                                  << u"--data 只能给一次"_qs;
}

void TestCli::missingDataFilesAreTold()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, errContains);
    const ScratchHome home;
    TempWorkdir dir(false);
    const Run run = runWaybill(args, dir.path(), home.environment());
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(errContains), qPrintable(run.err));
    QVERIFY2(!run.err.contains(u"程序文件夹"_qs), qPrintable(run.err));
    // Nothing is made anywhere.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{});
    QVERIFY(!QFileInfo::exists(home.userDataFile()));
}

void TestCli::optionValuesAfterAnEqualsSign_data()
{
    QTest::addColumn<QStringList>("spaced");
    QTest::addColumn<QStringList>("joined");
    QTest::addColumn<QString>("outContains");
    QTest::newRow("print --row") << QStringList{"print", "st", "--row", "2", "--pdf", "out.pdf"}
                                 << QStringList{"print", "st", "--row=2", "--pdf=out.pdf"} << u"已打印 1 张"_qs;
    QTest::newRow("print --font with a comma and spaces")
        << QStringList{"print", "st", "--font", "宋体,14,bold", "--shift-x", "-3", "--pdf", "out.pdf"}
        << QStringList{"print", "st", "--font=宋体,14,bold", "--shift-x=-3", "--pdf", "out.pdf"} << u"已打印 1 张"_qs;
    QTest::newRow("calibration set") << QStringList{"calibration", "set", "st", "--shift-x", "4", "--shift-y", "-2"}
                                     << QStringList{"calibration", "set", "st", "--shift-x=4", "--shift-y=-2"}
                                     << u"右移 4、下移 -2"_qs;
    QTest::newRow("recipients --field, an equals sign in the value")
        << QStringList{"recipients", "add",          "--field", "收件人姓名=乙",
                       "--field",    "收件地址=a=b", "--field", "手机号码=1"}
        << QStringList{"recipients", "add", "--field=收件人姓名=乙", "--field=收件地址=a=b", "--field=手机号码=1"}
        << u"收件地址：a=b"_qs;
    QTest::newRow("log list --courier") << QStringList{"log", "list", "--courier", "st"}
                                        << QStringList{"log", "list", "--courier=st"} << u"没有打印记录"_qs;
}

void TestCli::optionValuesAfterAnEqualsSign()
{
    QFETCH(QStringList, spaced);
    QFETCH(QStringList, joined);
    QFETCH(QString, outContains);
    QList<Run> runs;
    QList<QList<QList<Word>>> pages;
    for (const QStringList &args : {spaced, joined}) {
        TempWorkdir dir;
        for (const char *name : {"One", "Two"})
            RawDb(dir.dbPath()).addRecipient(u"inrxx"_qs, QString::fromLatin1(name), u"1"_qs);
        runs << runWaybill(args, dir.path());
        pages << (QFileInfo::exists(dir.file(u"out.pdf"_qs)) ? pdfWords(dir.file(u"out.pdf"_qs))
                                                             : QList<QList<Word>>{});
    }
    QCOMPARE(runs[0].status, 0);
    QVERIFY2(runs[0].out.contains(outContains), qPrintable(runs[0].out + runs[0].err));
    QCOMPARE(runs[1].status, runs[0].status);
    QCOMPARE(runs[1].out, runs[0].out);
    QCOMPARE(runs[1].err, runs[0].err);
    QCOMPARE(pages[1].size(), pages[0].size());
    for (qsizetype page = 0; page < pages[0].size(); ++page) {
        QStringList words[2];
        for (int run = 0; run < 2; ++run)
            for (const Word &word : pages[run][page])
                words[run]
                    << QStringLiteral("%1@%2,%3").arg(word.text).arg(word.left, 0, 'f', 1).arg(word.top, 0, 'f', 1);
        QCOMPARE(words[1], words[0]);
        // --row 2 prints the second recipient.
        if (spaced.contains(u"--row"_qs))
            QVERIFY(words[0].join(QLatin1Char(' ')).contains(u"Two@"_qs));
    }
}

void TestCli::usage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("outContains");
    QTest::addColumn<QString>("errContains");
    QTest::newRow("--help lists sub-commands") << QStringList{"--help"} << 0 << "init"
                                               << "";
    QTest::newRow("sub-command help") << QStringList{"init", "--help"} << 0 << u"用法：waybill init"_qs << "";
    QTest::newRow("unknown sub-command") << QStringList{"frobnicate"} << 2 << ""
                                         << "frobnicate";
    QTest::newRow("init with arguments") << QStringList{"init", "x"} << 2 << ""
                                         << "init";
    QTest::newRow("a flag given a value") << QStringList{"print", "sf", "--batch=yes", "--pdf", "x.pdf"} << 2 << ""
                                          << "--batch=yes";
    QTest::newRow("the data rule in the help") << QStringList{"--help"} << 0 << "--data"
                                               << "";
}

void TestCli::usage()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, outContains);
    QFETCH(QString, errContains);
    const ScratchHome home;
    TempWorkdir dir(false);
    const Run run = runWaybill(args, dir.path(), home.environment());
    QCOMPARE(run.status, status);
    QVERIFY2(run.out.contains(outContains), qPrintable(run.out));
    QVERIFY2(run.err.contains(errContains), qPrintable(run.err));
    QVERIFY(!QFile::exists(dir.dbPath()));
}

void TestCli::failuresWriteNoFile_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("errContains");
    QTest::addColumn<QString>("file"); // must not exist afterwards
    QTest::newRow("page range past the rows")
        << QStringList{"print", "sf", "--batch", "--pages", "4-9", "--pdf", "out.pdf"} << 1 << u"没有可打印的页"_qs
        << "out.pdf";
    QTest::newRow("shift past the int range")
        << QStringList{"print", "sf", "--shift-x", "2147483647", "--pdf", "out.pdf"} << 1 << u"移出了纸张"_qs
        << "out.pdf";
    QTest::newRow("shift off the paper") << QStringList{"print", "yt", "--shift-y", "-5000", "--pdf", "out.pdf"} << 1
                                         << u"移出了纸张"_qs << "out.pdf";
    QTest::newRow("export into a missing folder")
        << QStringList{"export", "nowhere/list"} << 1 << u"nowhere"_qs << "nowhere/list.xls";
    QTest::newRow("export option unknown") << QStringList{"export", "--bogus"} << 2 << "--bogus"
                                           << "--bogus.xls";
    QTest::newRow("restore of a missing file") << QStringList{"restore", "gone.bak"} << 1 << u"找不到文件"_qs << "";
    QTest::newRow("export to a folder's name")
        << QStringList{"export", "folder/"} << 1 << u"是一个文件夹"_qs << "folder/.xls";
}

void TestCli::failuresWriteNoFile()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, errContains);
    QFETCH(QString, file);
    TempWorkdir dir;
    for (int i = 0; i < 3; ++i)
        RawDb(dir.dbPath()).addRecipient(QStringLiteral("inrxx"), QStringLiteral("r%1").arg(i), QStringLiteral("1"));
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    const Run run = runWaybill(args, dir.path());
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(errContains), qPrintable(run.err));
    if (!file.isEmpty())
        QVERIFY(!QFileInfo::exists(dir.file(file)));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("data.mdb")});
}

void TestCli::twoImportsAtOnceLeaveOneWorkbook()
{
    TempWorkdir dir;
    // Two workbooks of this program's own export: 3000 rows named a…, b….
    for (const char *prefix : {"a", "b"}) {
        RawDb(dir.dbPath()).exec(QStringLiteral("delete from inrxx"));
        fillRecipients(dir.dbPath(), QStringLiteral("inrxx"), 3000, QString::fromLatin1(prefix));
        QCOMPARE(runWaybill({QStringLiteral("export"), QString::fromLatin1(prefix)}, dir.path()).status, 0);
    }
    QProcess first, second;
    for (auto [process, file] : {std::pair{&first, "a.xls"}, std::pair{&second, "b.xls"}}) {
        process->setWorkingDirectory(dir.path());
        process->start(QStringLiteral(WAYBILL_BINARY), {QStringLiteral("import"), QString::fromLatin1(file)});
    }
    QVERIFY(first.waitForFinished(60000) && second.waitForFinished(60000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);
    const QStringList names =
        RawDb(dir.dbPath()).rows(QStringLiteral("select distinct substr(收件人姓名, 1, 1) from excel"));
    QCOMPARE(names.size(), 1);
    QCOMPARE(RawDb(dir.dbPath()).rows(QStringLiteral("select count(*) from excel")),
             QStringList{QStringLiteral("3000")});
}

namespace {

// The left edge (mm) of the first word printed on page 1 of a PDF.
double firstWordLeft(const QString &pdf, const QString &word)
{
    for (const Word &printed : pdfWords(pdf).value(0))
        if (printed.text == word)
            return printed.left;
    return -1;
}

} // namespace

void TestCli::calibrationMovesThePrintAndLasts()
{
    TempWorkdir dir;
    RawDb(dir.dbPath()).addRecipient(QStringLiteral("inrxx"), QStringLiteral("Zhang"), QStringLiteral("1"));
    const QString plain = dir.file(QStringLiteral("plain.pdf"));
    const QString moved = dir.file(QStringLiteral("moved.pdf"));
    // A database without the table (as init makes it) prints as always.
    QCOMPARE(
        runWaybill({QStringLiteral("print"), QStringLiteral("st"), QStringLiteral("--pdf"), plain}, dir.path()).status,
        0);
    QVERIFY(runWaybill({QStringLiteral("calibration"), QStringLiteral("list")}, dir.path())
                .out.contains(u"没有保存的位置"_qs));
    QCOMPARE(runWaybill({QStringLiteral("calibration"), QStringLiteral("set"), QStringLiteral("st"),
                         QStringLiteral("--shift-x"), QStringLiteral("12"), QStringLiteral("--shift-y"),
                         QStringLiteral("-3")},
                        dir.path())
                 .status,
             0);
    // A new process applies it: 12 units further right.
    QCOMPARE(
        runWaybill({QStringLiteral("print"), QStringLiteral("st"), QStringLiteral("--pdf"), moved}, dir.path()).status,
        0);
    QVERIFY(qAbs(firstWordLeft(moved, QStringLiteral("Zhang")) - firstWordLeft(plain, QStringLiteral("Zhang"))
                 - 12 * 25.4 / 96)
            < 0.3);
    QCOMPARE(runWaybill({QStringLiteral("print"), QStringLiteral("st"), QStringLiteral("--no-calibration"),
                         QStringLiteral("--pdf"), moved},
                        dir.path())
                 .status,
             0);
    QVERIFY(qAbs(firstWordLeft(moved, QStringLiteral("Zhang")) - firstWordLeft(plain, QStringLiteral("Zhang"))) < 0.01);
    // Backup and restore carry it.
    QCOMPARE(runWaybill({QStringLiteral("backup"), QStringLiteral("kept")}, dir.path()).status, 0);
    QCOMPARE(
        runWaybill({QStringLiteral("calibration"), QStringLiteral("clear"), QStringLiteral("st")}, dir.path()).status,
        0);
    QVERIFY(runWaybill({QStringLiteral("calibration"), QStringLiteral("list")}, dir.path())
                .out.contains(u"没有保存的位置"_qs));
    QCOMPARE(runWaybill({QStringLiteral("restore"), QStringLiteral("kept.bak")}, dir.path()).status, 0);
    QVERIFY(runWaybill({QStringLiteral("calibration"), QStringLiteral("list")}, dir.path())
                .out.contains(u"右移 12、下移 -3"_qs));
    // A damaged row: the layout positions, a message, never a failed print.
    RawDb(dir.dbPath()).exec(QStringLiteral("update calibration set scale_x = 'x'"));
    const Run damaged =
        runWaybill({QStringLiteral("print"), QStringLiteral("st"), QStringLiteral("--pdf"), moved}, dir.path());
    QCOMPARE(damaged.status, 0);
    QVERIFY2(damaged.err.contains(u"已损坏"_qs), qPrintable(damaged.err));
    QVERIFY(qAbs(firstWordLeft(moved, QStringLiteral("Zhang")) - firstWordLeft(plain, QStringLiteral("Zhang"))) < 0.01);
}

void TestCli::calibrationRefusesBadInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::newRow("scale too large") << QStringList{"set", "sf", "--shift-x", "1", "--scale-x", "1.2"} << 1;
    QTest::newRow("scale no number") << QStringList{"set", "sf", "--shift-x", "1", "--scale-y", "abc"} << 2;
    QTest::newRow("shift no number") << QStringList{"set", "sf", "--shift-x", "1e3"} << 2;
    QTest::newRow("off the paper") << QStringList{"set", "sf", "--shift-x", "5000"} << 1;
    QTest::newRow("unknown courier") << QStringList{"set", "dhl", "--shift-x", "1"} << 2;
    QTest::newRow("no shift") << QStringList{"set", "sf"} << 2;
}

void TestCli::calibrationRefusesBadInput()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    TempWorkdir dir;
    const Run run = runWaybill(QStringList{QStringLiteral("calibration")} + args, dir.path());
    QCOMPARE(run.status, status);
    QVERIFY(!run.err.isEmpty());
    QVERIFY(runWaybill({QStringLiteral("calibration"), QStringLiteral("list")}, dir.path())
                .out.contains(u"没有保存的位置"_qs));
}

void TestCli::calibrationPerPrinter()
{
    TempWorkdir dir;
    Connection connection(QStringLiteral("test"));
    CalibrationStore store(connection);
    // A table of an earlier version, without the font columns: read as
    // calibrations without a font, given the columns at the next save.
    RawDb(dir.dbPath())
        .exec(QStringLiteral("create table calibration (courier TEXT, printer TEXT, shift_x TEXT, shift_y TEXT, "
                             "scale_x TEXT, scale_y TEXT, primary key (courier, printer))"));
    RawDb(dir.dbPath()).exec(QStringLiteral("insert into calibration values ('yt', '', '5', '0', '1', '1')"));
    QCOMPARE(store.find(QStringLiteral("yt"), QString())->shiftX, 5);
    store.save({QStringLiteral("yt"), QStringLiteral("Epson LQ-630K"), 20, 2, 1.02, 0.98, u"黑体,14,bold"_qs,
                QStringLiteral("#0000ff")});
    QVERIFY(store.find(QStringLiteral("yt"), QStringLiteral("Other printer")).has_value());
    QCOMPARE(store.find(QStringLiteral("yt"), QStringLiteral("Epson LQ-630K"))->shiftX, 20);
    QCOMPARE(store.find(QStringLiteral("yt"), QStringLiteral("Epson LQ-630K"))->font, u"黑体,14,bold"_qs);
    QCOMPARE(store.find(QStringLiteral("yt"), QString())->font, QString());
    QCOMPARE(store.find(QStringLiteral("yt"), QStringLiteral("Other printer"))->shiftX, 5); // the courier's own
    QCOMPARE(store.find(QStringLiteral("yt"), QString())->shiftX, 5);                       // PDF
    QVERIFY(!store.find(QStringLiteral("sf"), QString()));
    QCOMPARE(store.list().size(), 2);
    QCOMPARE(store.clear(QStringLiteral("yt")), 2);
}

void TestCli::calibrationPageCrossesAtTheItems()
{
    TempWorkdir dir;
    QCOMPARE(runWaybill({QStringLiteral("calibration"), QStringLiteral("set"), QStringLiteral("st"),
                         QStringLiteral("--shift-x"), QStringLiteral("12"), QStringLiteral("--shift-y"),
                         QStringLiteral("-3"), QStringLiteral("--scale-x"), QStringLiteral("1.02")},
                        dir.path())
                 .status,
             0);
    const QString pdf = dir.file(QStringLiteral("calibration.pdf"));
    const Run run = runWaybill({QStringLiteral("print"), QStringLiteral("st"), QStringLiteral("--calibration-page"),
                                QStringLiteral("--pdf"), pdf},
                               dir.path());
    QCOMPARE(run.status, 0);
    const QList<Word> printed = pdfWords(pdf).value(0);
    QVERIFY(std::any_of(printed.cbegin(), printed.cend(),
                        [](const Word &word) { return word.text.startsWith(u"校准页"_qs); }));
    // Each item's label starts just right of and below its cross, which
    // stands where the item prints: shifted, then stretched across.
    const Layout &layout = layoutFor(QStringLiteral("st"), Variant::Single);
    for (const LayoutItem &item : layout.items) {
        const QPointF cross(std::round((item.left + 12) * 1.02), item.top - 3);
        const QPointF label = (cross + QPointF(kCrossLabelOffset, kCrossLabelOffset)) * kMmPerUnit;
        const bool found = std::any_of(printed.cbegin(), printed.cend(), [&](const Word &word) {
            return word.text == itemLabel(item) && qAbs(QPointF(word.left, word.top).x() - label.x()) < 0.3
                && qAbs(QPointF(word.left, word.top).y() - label.y()) < 1.0;
        });
        QVERIFY2(found,
                 qPrintable(QStringLiteral("%1 at %2, %3 mm").arg(itemLabel(item)).arg(label.x()).arg(label.y())));
    }
}

void TestCli::onlyItsOwnLeftoversAreRemoved()
{
    // Files of other programs that look like temporaries, a link in place of
    // one of ours, and one real leftover of a killed export; all an hour old.
    TempWorkdir dir;
    QTemporaryDir elsewhere;
    const QString victim = QDir(elsewhere.path()).filePath(QStringLiteral("victim.txt"));
    writeAll(victim, "keep");
    const QStringList others{QStringLiteral(".budget.2024abcd.tmp"), QStringLiteral(".gsf-save-AbC123"),
                             QStringLiteral(".copy-0123abcd-0000-0000-0000-000000000000.tmp")};
    for (const QString &name : others)
        writeAll(dir.file(name), "not the program's");
    const QString link = dir.file(QStringLiteral(".list.xls.0badf00d.waybill-tmp"));
    QVERIFY(QFile::link(victim, link));
    const QString ours = dir.file(QStringLiteral(".list.xls.0123abcd.waybill-tmp"));
    writeAll(ours, "half an export");
    const auto age = [](const QString &path) {
        const struct timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
    };
    for (const QString &name : others)
        age(dir.file(name));
    age(link);
    age(ours);

    // Starting the program in the folder removes its own leftover, and only that.
    QCOMPARE(runWaybill({QStringLiteral("--help")}, dir.path()).status, 0);
    QVERIFY(!QFileInfo::exists(ours));
    for (const QString &name : others)
        QVERIFY2(QFileInfo::exists(dir.file(name)), qPrintable(name));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readAll(victim), QByteArray("keep"));
}

void TestCli::leftoversGoAtTheNextStart_data()
{
    QTest::addColumn<QString>("where"); // data: beside data.mdb; temp: the temporary folder
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("held"); // by a process still running
    QTest::addColumn<bool>("removed");
    const QString temporary = u".data.mdb.0123abcd.waybill-tmp"_qs;
    const QString sheet = u"waybill-xls-reader-AbC123.sheet"_qs;
    QTest::newRow("temporary of a killed restore") << "data" << temporary << false << true;
    QTest::newRow("its journal") << "data" << temporary + u"-journal"_qs << false << true;
    QTest::newRow("temporary of a running restore") << "data" << temporary << true << false;
    QTest::newRow("sheet of a killed import") << "temp" << sheet << false << true;
    QTest::newRow("sheet of a running import") << "temp" << sheet << true << false;
    QTest::newRow("another program's file") << "temp" << u"waybill-notes.sheet"_qs << false << false;
}

void TestCli::leftoversGoAtTheNextStart()
{
    QFETCH(QString, where);
    QFETCH(QString, name);
    QFETCH(bool, held);
    QFETCH(bool, removed);
    TempWorkdir dir;
    QTemporaryDir temp;
    const QString path = where == u"data"_qs ? dir.file(name) : QDir(temp.path()).filePath(name);
    writeAll(path, "recipients' data");
    // A minute old: past the moment between a file's creation and its lock.
    const struct timespec times[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    if (held)
        QCOMPARE(::flock(fd, LOCK_EX), 0);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TMPDIR"_qs, temp.path());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir.path());
    process.start(QStringLiteral(WAYBILL_BINARY), {u"log"_qs, u"list"_qs});
    QVERIFY(process.waitForFinished(60000));
    ::close(fd);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QFileInfo::exists(path), !removed);
}

namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A grey 8-bit PNG of 20000 × 20000 pixels (400 MB decoded, past what Qt
// decodes at once), written row by row as it is too large to draw.
QByteArray hugePng()
{
    QProcess python;
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys,zlib,struct\n"
                        "def chunk(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d))\n"
                        "c=zlib.compressobj(1); row=bytes(20001)\n"
                        "data=b''.join(c.compress(row) for _ in range(20000))+c.flush()\n"
                        "sys.stdout.buffer.write(b'\\x89PNG\\r\\n\\x1a\\n'"
                        "+chunk(b'IHDR',struct.pack('>IIBBBBB',20000,20000,8,0,0,0,0))"
                        "+chunk(b'IDAT',data)+chunk(b'IEND',b''))\n")});
    python.waitForFinished(60000);
    return python.readAllStandardOutput();
}

} // namespace

void TestCli::formPicturesAreShownOrRefused_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QString>("refusal"); // empty: imported
    QTest::addColumn<QSize>("kept");      // the picture's size once imported
    QImage scan(800, 440, QImage::Format_RGB32);
    scan.fill(Qt::white);
    const QByteArray png = encoded(scan, "PNG");
    QTest::newRow("a scan of the paper's size") << png << QString() << QSize(800, 440);
    QTest::newRow("past Qt's decoding limit") << hugePng() << u"底图太大（20000 × 20000 像素），无法显示"_qs << QSize();
    QTest::newRow("PNG cut short") << png.left(png.size() / 2) << u"底图"_qs << QSize();
    QImage photo(6000, 3300, QImage::Format_RGB32);
    photo.fill(Qt::lightGray);
    const QByteArray jpeg = encoded(photo, "JPEG");
    QTest::newRow("JPEG cut short") << jpeg.left(jpeg.size() * 2 / 3) << u"底图不完整"_qs << QSize();
    // A paper of 230 × 127 mm needs 2717 × 1500 at 300 dpi.
    QTest::newRow("JPEG finer than the paper needs") << jpeg << QString() << QSize(2717, 1500);
}

void TestCli::formPicturesAreShownOrRefused()
{
    QFETCH(QByteArray, picture);
    QFETCH(QString, refusal);
    QFETCH(QSize, kept);
    TempWorkdir dir;
    QCOMPARE(runWaybill({"form", "export", "st", "st.kdform"}, dir.path()).status, 0);
    QJsonObject form = QJsonDocument::fromJson(readAll(dir.file(u"st.kdform"_qs))).object();
    form[u"paperMm"_qs] = QJsonArray{230, 127};
    form[u"code"_qs] = u"mine"_qs;
    form[u"name"_qs] = u"我的快递单"_qs;
    form[u"picture"_qs] = QJsonObject{
        {u"data"_qs, QString::fromLatin1(picture.toBase64())}, {u"scale"_qs, 1.0}, {u"offsetMm"_qs, QJsonArray{0, 0}}};
    writeAll(dir.file(u"mine.kdform"_qs), QJsonDocument(form).toJson());
    const Run run = runWaybill({"form", "import", "mine.kdform"}, dir.path());
    const bool listed = runWaybill({"form", "list"}, dir.path()).out.contains(u"mine\t"_qs);
    if (!refusal.isEmpty()) {
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(refusal) && run.err.contains(u"mine.kdform"_qs), qPrintable(run.err));
        QVERIFY(!listed);
        return;
    }
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY(listed);
    QCOMPARE(runWaybill({"form", "export", "mine", "back.kdform"}, dir.path()).status, 0);
    const QJsonObject back = QJsonDocument::fromJson(readAll(dir.file(u"back.kdform"_qs))).object();
    QByteArray bytes = QByteArray::fromBase64(back[u"picture"_qs][u"data"_qs].toString().toLatin1());
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    QCOMPARE(reader.size(), kept);
    QVERIFY(!reader.read().isNull());
    if (kept == QSize(800, 440))
        QCOMPARE(bytes, picture); // as it was, not encoded again
}

void TestCli::tamperedTablesAreNamed_data()
{
    QTest::addColumn<bool>("inBackup"); // the tampered table is in a backup restored, or in data.mdb
    QTest::newRow("data.mdb") << false;
    QTest::newRow("a backup") << true;
}

void TestCli::tamperedTablesAreNamed()
{
    // A forms table another program left without its document column.
    QFETCH(bool, inBackup);
    TempWorkdir dir;
    QCOMPARE(runWaybill({"form", "copy", "st", "mine", "--name", u"我的"_qs}, dir.path()).status, 0);
    const QString tampered = inBackup ? dir.file(u"old.bak"_qs) : dir.dbPath();
    if (inBackup)
        QCOMPARE(runWaybill({"backup", "old"}, dir.path()).status, 0);
    QVERIFY(RawDb(tampered).exec(u"alter table forms drop column document"_qs));
    const Run run = runWaybill(inBackup ? QStringList{"restore", "old.bak"} : QStringList{"form", "list"}, dir.path());
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(u"数据文件的结构与本软件不符（缺少字段 document，可能被别的程序改过）"_qs),
             qPrintable(run.err));
    if (inBackup) {
        QVERIFY2(run.err.contains(u"备份文件 old.bak 无法恢复，当前的数据没有改动"_qs), qPrintable(run.err));
        QVERIFY(runWaybill({"form", "list"}, dir.path()).out.contains(u"mine\t"_qs));
    }
}

void TestCli::formRowWithoutAUsableCodeIsNamed()
{
    // Its print window would be TKd__Form, which no menu entry can open.
    TempWorkdir dir;
    QCOMPARE(runWaybill({"form", "copy", "st", "mine", "--name", u"我的"_qs}, dir.path()).status, 0);
    QVERIFY(RawDb(dir.dbPath()).exec(u"update forms set code = ''"_qs));
    const Run run = runWaybill({"form", "list"}, dir.path());
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.contains(u"\t我的\t自定义，代码无效"_qs), qPrintable(run.out));
    Connection connection(u"test.forms"_qs);
    QCOMPARE(userFormCouriers(connection).size(), 0);
}

namespace {

// A small file system of its own (tmpfs), mounted while the object lives;
// only root may mount one.
class SmallDisk {
public:
    SmallDisk()
    {
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, "size=1m") == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString file(const QString &name) const { return QDir(m_dir.path()).filePath(name); }
    // Takes every free byte.
    void fill() const
    {
        QFile filler(file(u"filler"_qs));
        filler.open(QIODevice::WriteOnly);
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        const QByteArray byte(1, 'x');
        while (filler.write(byte) == 1 && filler.flush()) {
        }
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

} // namespace

void TestCli::fullDiskIsTold_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("named"); // the user's file the message names
    QTest::newRow("form import") << QStringList{"form", "import", "FORM"} << u"data.mdb"_qs;
    QTest::newRow("tracking list, xlsx") << QStringList{"log", "export", "list.xlsx"} << u"list.xlsx"_qs;
    QTest::newRow("tracking list, csv") << QStringList{"log", "export", "list.csv"} << u"list.csv"_qs;
    QTest::newRow("recipients, xls") << QStringList{"export", "list.xls"} << u"list.xls"_qs;
    QTest::newRow("recipients, xlsx") << QStringList{"export", "list.xlsx"} << u"list.xlsx"_qs;
    QTest::newRow("backup") << QStringList{"backup", "daily"} << u"daily.bak"_qs;
    QTest::newRow("migrate") << QStringList{"migrate"} << u"data.mdb"_qs;
    // The import's sheet goes to the temporary folder (TMPDIR, here on the small disk).
    QTest::newRow("import, temporary folder full") << QStringList{"import", "LIST"} << u"导入时暂存读出的内容"_qs;
}

void TestCli::fullDiskIsTold()
{
    QFETCH(QStringList, args);
    QFETCH(QString, named);
    SmallDisk disk;
    if (!disk.mounted())
        QSKIP("a tmpfs cannot be mounted here (not root)");
    QTemporaryDir outside;
    const QString form = QDir(outside.path()).filePath(u"mine.kdform"_qs);
    const QString folder = QFileInfo(disk.file(u"data.mdb"_qs)).absolutePath();
    if (args.first() == u"migrate"_qs) {
        writeAll(disk.file(u"data.mdb"_qs),
                 readAll(QStringLiteral(WAYBILL_SOURCE_DIR "/tests/data/legacy-mdb/data-pw.mdb")));
    } else {
        QCOMPARE(runWaybill({"init", "--data", "data.mdb"}, folder).status, 0);
        RawDb(disk.file(u"data.mdb"_qs)).addRecipient(u"inrxx"_qs, u"张三"_qs, u"13800001111"_qs);
        const QString pdf = QDir(outside.path()).filePath(u"s.pdf"_qs);
        QCOMPARE(runWaybill({"print", "st", "--row", "1", "--number", "ST0001", "--pdf", pdf}, folder).status, 0);
        QCOMPARE(runWaybill({"form", "export", "st", form}, folder).status, 0);
        writeAll(form, readAll(form).replace("\"code\": \"st\"", "\"code\": \"mine\"").replace("申通", "我的"));
    }
    const QString list = QDir(outside.path()).filePath(u"list.csv"_qs);
    writeAll(list, u"收件人姓名,手机号码,收件地址\n张三,13800001111,杭州市文三路1号\n"_qs.toUtf8());
    args.replaceInStrings(u"FORM"_qs, form).replaceInStrings(u"LIST"_qs, list);
    disk.fill();
    const QByteArray temporaryFolder = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(folder));
    const Run run = runWaybill(args, folder);
    if (temporaryFolder.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", temporaryFolder);
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(u"磁盘已满"_qs) && run.err.contains(u"请腾出空间后再试"_qs), qPrintable(run.err));
    QVERIFY2(run.err.contains(named) && !run.err.contains(u"waybill-tmp"_qs), qPrintable(run.err));
}

void TestCli::targetsThatAreNoRegularFile_data()
{
    QTest::addColumn<QString>("kind"); // what stands under the name
    QTest::addColumn<QStringList>("args");
    for (const char *kind : {"pipe", "device", "link"}) {
        QTest::addRow("%s, recipients' export", kind) << QString::fromLatin1(kind) << QStringList{"export", "out.xls"};
        QTest::addRow("%s, tracking list", kind)
            << QString::fromLatin1(kind) << QStringList{"log", "export", "out.xls"};
        QTest::addRow("%s, backup", kind) << QString::fromLatin1(kind) << QStringList{"backup", "out.xls"};
    }
}

void TestCli::targetsThatAreNoRegularFile()
{
    // backup NAME writes NAME.bak.
    QFETCH(QString, kind);
    QFETCH(QStringList, args);
    TempWorkdir dir;
    const QString target = dir.file(args.first() == u"backup"_qs ? u"out.xls.bak"_qs : u"out.xls"_qs);
    const QByteArray name = QFile::encodeName(target);
    QTemporaryDir elsewhere;
    const QString pointed = QDir(elsewhere.path()).filePath(u"shared.xls"_qs);
    if (kind == u"pipe"_qs) {
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    } else if (kind == u"device"_qs) {
        // A node of the null device: only root may make one.
        if (::mknod(name.constData(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
            QSKIP("a device node cannot be made here (not root)");
    } else {
        writeAll(pointed, "another program's file");
        QVERIFY(::chmod(QFile::encodeName(pointed).constData(), 0666) == 0);
        QVERIFY(QFile::link(pointed, target));
    }
    const Run run = runWaybill(args, dir.path());
    struct stat info;
    QCOMPARE(::lstat(name.constData(), &info), 0);
    if (kind == u"link"_qs) {
        // The link is replaced by a new file of the user's own; what it
        // pointed to stays as it was.
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY(S_ISREG(info.st_mode));
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
        QCOMPARE(readAll(pointed), QByteArray("another program's file"));
        return;
    }
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(kind == u"pipe"_qs ? u"是管道，不是普通文件"_qs : u"是设备，不是普通文件"_qs),
             qPrintable(run.err));
    QVERIFY(kind == u"pipe"_qs ? S_ISFIFO(info.st_mode) : S_ISCHR(info.st_mode));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"data.mdb"_qs});
}

void TestCli::shareAddressesAndLeavingAGoneServer_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QString>("never");
    QTest::newRow("a bad address never shows its password")
        << QStringList{"share", "postgresql://office:s3cret@host:9999999/db"} << 2 << u"postgresql://office:***@"_qs
        << "s3cret";
    QTest::newRow("sslmode=disable is not an option")
        << QStringList{"share", "postgresql://office@host/db?sslmode=disable"} << 2 << u"sslmode=require"_qs << "";
    QTest::newRow("sslmode=require is taken (the server is not there)")
        << QStringList{"share", "--join", "postgresql://office@127.0.0.1:1/db?sslmode=require"} << 1
        << u"无法连接共享数据库"_qs << "";
    QTest::newRow("unshare needs the server") << QStringList{"unshare"} << 1 << u"无法连接共享数据库"_qs << "";
    QTest::newRow("unshare --local leaves it")
        << QStringList{"unshare", "--local"} << 0 << u"共享期间在服务器上做的修改都不在其中"_qs << "";
}

void TestCli::shareAddressesAndLeavingAGoneServer()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, says);
    QFETCH(QString, never);
    TempWorkdir dir;
    RawDb(dir.dbPath()).addRecipient(QStringLiteral("inrxx"), QStringLiteral("local"), QStringLiteral("1"));
    if (args.first() == QStringLiteral("unshare")) {
        // Shared with a server that is gone.
        RawDb(dir.dbPath()).exec(QStringLiteral("create table shared_store (url TEXT)"));
        RawDb(dir.dbPath())
            .exec(QStringLiteral("insert into shared_store values ('postgresql://office@127.0.0.1:1/gone')"));
    }
    const Run run = runWaybill(args, dir.path());
    QCOMPARE(run.status, status);
    QVERIFY2((run.out + run.err).contains(says), qPrintable(run.out + run.err));
    if (!never.isEmpty())
        QVERIFY(!(run.out + run.err).contains(never));
    if (status == 0) {
        QCOMPARE(
            RawDb(dir.dbPath()).rows(QStringLiteral("select count(*) from sqlite_master where name = 'shared_store'")),
            QStringList{QStringLiteral("0")});
        QCOMPARE(runWaybill({QStringLiteral("export"), QStringLiteral("l.xls")}, dir.path()).status,
                 0); // local data again
    }
}

void TestCli::passwordFileOthersCanReadIsNamed()
{
    // libpq ignores a password file others can read, and then says only
    // "no password supplied": the program says why, and how to mend it.
    QTemporaryDir home;
    const QString file = QDir(home.path()).filePath(QStringLiteral("pgpass"));
    writeAll(file, "host:5432:db:office:secret\n");
    qputenv("PGPASSFILE", QFile::encodeName(file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    QVERIFY2(ServerAddress::passwordFileProblem().contains(QStringLiteral("chmod 600")),
             qPrintable(ServerAddress::passwordFileProblem()));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(ServerAddress::passwordFileProblem(), QString());
    qunsetenv("PGPASSFILE");
}

void TestCli::namesThatAreNoTextAreRefused()
{
    // A file name with a byte that is no UTF-8 (given through the shell, as
    // a file from an old system arrives): refused, nothing written under a
    // mangled name.
    TempWorkdir dir;
    QProcess shell;
    shell.setWorkingDirectory(dir.path());
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("exec \"$0\" export \"$(printf 'a\\377.xls')\""),
                 QStringLiteral(WAYBILL_BINARY)});
    QVERIFY(shell.waitForFinished(60000));
    QCOMPARE(shell.exitCode(), 1);
    QVERIFY(QString::fromUtf8(shell.readAllStandardError()).contains(u"无法识别的字符"_qs));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("data.mdb")});
}

void TestCli::formsOfTheOfficeTravelWithTheData()
{
    TempWorkdir dir;
    RawDb(dir.dbPath()).addRecipient(QStringLiteral("inrxx"), QStringLiteral("Zhang"), QStringLiteral("1"));
    const auto run = [&](const QStringList &args) { return runWaybill(args, dir.path()); };
    const auto listed = [&] { return run({QStringLiteral("form"), QStringLiteral("list")}).out; };
    QCOMPARE(run({"form", "copy", "sf", "mine", "--name", u"我的快递单"_qs}).status, 0);
    QVERIFY(listed().contains(u"mine\t我的快递单\t自定义"_qs));
    // The copy prints where the original does.
    const QString original = dir.file(QStringLiteral("sf.pdf"));
    const QString copy = dir.file(QStringLiteral("mine.pdf"));
    QCOMPARE(run({"print", "sf", "--pdf", original}).status, 0);
    const Run printed = run({"print", "mine", "--pdf", copy});
    QVERIFY2(printed.status == 0 && printed.out.contains(u"我的快递单"_qs), qPrintable(printed.err));
    QVERIFY(qAbs(firstWordLeft(copy, QStringLiteral("Zhang")) - firstWordLeft(original, QStringLiteral("Zhang")))
            < 0.01);
    // Its own saved position moves it, as a built-in courier's does.
    const QString moved = dir.file(QStringLiteral("moved.pdf"));
    QCOMPARE(run({"calibration", "set", "mine", "--shift-x", "12"}).status, 0);
    QCOMPARE(run({"print", "mine", "--pdf", moved}).status, 0);
    QVERIFY(qAbs(firstWordLeft(moved, QStringLiteral("Zhang")) - firstWordLeft(copy, QStringLiteral("Zhang"))
                 - 12 * 25.4 / 96)
            < 0.3);
    QCOMPARE(run({"calibration", "clear", "mine"}).status, 0);

    // Out to a file, gone, and back from the file; a second import is refused.
    const QString file = dir.file(QStringLiteral("mine.kdform"));
    QCOMPARE(run({"form", "export", "mine", file}).status, 0);
    // The form's picture travels inside the file.
    QVERIFY(QJsonDocument::fromJson(readAll(file))
                .object()
                .value(u"picture"_qs)
                .toObject()
                .value(u"data"_qs)
                .toString()
                .size()
            > 10000);
    // Its saved position goes with it (a later form may get the same code).
    QCOMPARE(run({"calibration", "set", "mine", "--shift-x", "5"}).status, 0);
    QCOMPARE(run({"form", "remove", "mine"}).status, 0);
    QVERIFY(!listed().contains(QStringLiteral("mine")));
    QVERIFY(!run({"calibration", "list"}).out.contains(QStringLiteral("mine")));
    QCOMPARE(run({"form", "import", file}).status, 0);
    QVERIFY(listed().contains(u"mine\t我的快递单"_qs));
    const Run twice = run({"form", "import", file});
    QCOMPARE(twice.status, 1);
    QVERIFY2(twice.err.contains(u"已有代码为 mine 的快递单"_qs), qPrintable(twice.err));
    QCOMPARE(run({"form", "copy", "mine", "other", "--name", u"我的快递单"_qs}).status, 1); // the name is taken
    QCOMPARE(run({"form", "remove", "sf"}).status, 1);                                      // built in
    QCOMPARE(run({"form", "copy", "sf", "st", "--name", "x"}).status, 1);                   // a built-in code

    // A backup carries the form; a restore brings it back.
    QCOMPARE(run({"backup", "withform"}).status, 0);
    QCOMPARE(run({"form", "remove", "mine"}).status, 0);
    QCOMPARE(run({"restore", dir.file(QStringLiteral("withform.bak"))}).status, 0);
    QVERIFY(listed().contains(u"mine\t我的快递单"_qs));
}

void TestCli::recipientsAreAddedFromPastedText()
{
    TempWorkdir dir;
    const auto run = [&](const QStringList &args) { return runWaybill(args, dir.path()); };
    const Run pasted =
        run({"recipients", "add", "--paste", u"收货人：李四，手机：+86 139 1234 5678，地址：北京朝阳区建国路88号"_qs});
    QVERIFY2(pasted.status == 0, qPrintable(pasted.err));
    QVERIFY(pasted.out.contains(u"目的地：北京市"_qs));
    QCOMPARE(RawDb(dir.dbPath()).rows(u"select 收件人姓名, 手机号码, 收件地址, 目的地 from inrxx"_qs),
             QStringList{u"李四|13912345678|北京朝阳区建国路88号|北京市"_qs});
    // The same name and mobile again: refused unless asked for.
    const Run again = run({"recipients", "add", "--field", u"收件人姓名=李四"_qs, "--field", u"手机号码=13912345678"_qs,
                           "--field", u"收件地址=别处"_qs});
    QCOMPARE(again.status, 1);
    QVERIFY2(again.err.contains(u"名单中已有收件人“李四”"_qs), qPrintable(again.err));
    QCOMPARE(run({"recipients", "add", "--field", u"收件人姓名=李四"_qs, "--field", u"手机号码=13912345678"_qs,
                  "--field", u"收件地址=别处"_qs, "--duplicate"})
                 .status,
             0);
    const Run noAddress = run({"recipients", "add", "--paste", u"王五 13800001111"_qs});
    QCOMPARE(noAddress.status, 1);
    QVERIFY2(noAddress.err.contains(u"收件地址不能为空！"_qs), qPrintable(noAddress.err));
    QCOMPARE(run({"recipients", "add", "--field", u"姓名=王五"_qs}).status, 2);
    QCOMPARE(RawDb(dir.dbPath()).rows(u"select count(*) from inrxx"_qs), QStringList{"2"});
}

void TestCli::versionIsTold()
{
    TempWorkdir dir(false);
    const Run run = runWaybill({QStringLiteral("--version")}, dir.path());
    QCOMPARE(run.status, 0);
    QVERIFY2(QRegularExpression(QStringLiteral("^waybill \\d+\\.\\d+\\.\\d+\n$")).match(run.out).hasMatch(),
             qPrintable(run.out));
}

void TestCli::migrateRefusesWhatDoesNotAddUpUnlessPartial()
{
    TempWorkdir dir(false);
    const QByteArray damaged =
        jet_damage::declareRows(readAll(QStringLiteral(WAYBILL_SOURCE_DIR "/tests/data/legacy-mdb/data-pw.mdb")), 230);
    writeAll(dir.dbPath(), damaged);
    const Run refused = runWaybill({u"migrate"_qs}, dir.path());
    QCOMPARE(refused.status, 1);
    QVERIFY2(refused.err.contains(u"inrxx：表头写有 230 行，只读出 200 行"_qs) && refused.err.contains(u"--partial"_qs),
             qPrintable(refused.err));
    QCOMPARE(readAll(dir.dbPath()), damaged);
    const Run partial = runWaybill({u"migrate"_qs, u"--partial"_qs}, dir.path());
    QCOMPARE(partial.status, 0);
    QVERIFY2(partial.out.contains(u"inrxx 200 行"_qs) && partial.out.contains(u"表头写有 230 行"_qs),
             qPrintable(partial.out));
    QCOMPARE(runWaybill({u"migrate"_qs, u"--all"_qs}, dir.path()).status, 2);
}

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
