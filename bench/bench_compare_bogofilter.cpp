// SPDX-License-Identifier: GPL-3.0-or-later
// Pravon's content filter against bogofilter on the same training and test messages.
//
//   bench_compare_bogofilter compare CORPUS_DIR WORK_DIR   the whole comparison (bench/compare_bogofilter.sh)
//   bench_compare_bogofilter learn TABLE LIST              learn "S path"/"H path" lines, write TABLE
//   bench_compare_bogofilter classify TABLE LIST OUT       score every path, one "score" line per message
//
// Each side is timed as whole processes (start-up, reading the messages, loading and saving tables).
#include "classify/ContentFilter.h"
#include "core/TextCodec.h"
#include "model/TMailInformation.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace {
// Compare counts a message as spam when its score line, read with toInt, is at or above this
// limit: "90" is spam and "89" is ham. A line that is not a number reads as 0 and so counts as
// ham.
constexpr int kPravonLimit = 90;

// One corpus message. Compare takes Spam from the folder name, and ReadList takes it from a
// leading 'S' on a list line.
struct TSample
{
    QString Path;
    bool Spam = false;
};

// Subject (unfolded) and the whole body of a raw message.
TMailInformation ReadMessage(const QString& path)
{
    // A file that cannot be opened gives an empty mail, which is still learned or judged like any
    // other.
    TMailInformation mail;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return mail;
    const QByteArray raw = file.readAll();
    // The header ends at the first blank line, whichever of LF or CRLF comes first. For "A:
    // b\r\n\r\nx", no "\n\n" is found and the CRLF match sets split 4 and bodyStart 8. With
    // neither separator the whole file is header and the body is empty.
    qsizetype split = raw.indexOf("\n\n");
    qsizetype bodyStart = split < 0 ? raw.size() : split + 2;
    const qsizetype crlf = raw.indexOf("\r\n\r\n");
    if (crlf >= 0 && (split < 0 || crlf < split)) {
        split = crlf;
        bodyStart = crlf + 4;
    }
    const QByteArray header = raw.left(split < 0 ? raw.size() : split);
    QByteArray subject;
    bool inSubject = false;
    // Splitting on '\n' leaves a '\r' on CRLF lines, and trimmed() removes it from the subject
    // text. A folded line that starts with a space or tab is joined with one space, so "Subject:
    // Hi" followed by "\tthere" gives "Hi there".
    for (const QByteArray& line : header.split('\n')) {
        if (inSubject && (line.startsWith(' ') || line.startsWith('\t'))) {
            subject += ' ' + line.trimmed();
            continue;
        }
        // The match ignores case and needs at least 8 characters. Any other header line ends a
        // folded subject. A later Subject line replaces an earlier one.
        inSubject = line.size() >= 8 && qstrnicmp(line.constData(), "subject:", 8) == 0;
        if (inSubject)
            subject = line.mid(8).trimmed();
    }
    mail.Subject = TextCodec::DecodeFileLine(subject);
    mail.Body = TextCodec::DecodeFileLine(raw.mid(bodyStart));
    return mail;
}

// List lines have the form "S path" or "H path". The first two characters are dropped, and any
// line not starting with 'S' counts as ham. Lines of two characters or fewer are skipped. An
// unreadable list gives an empty result, so learn would save a table trained on nothing.
QList<TSample> ReadList(const QString& listPath)
{
    QList<TSample> samples;
    QFile file(listPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return samples;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.size() > 2)
            samples.append({line.mid(2), line.startsWith(u'S')});
    }
    return samples;
}

// Runs in a child process that Compare times. LearnMail gets true for ham. The exit code is 0 only
// when the table was saved.
int Learn(const QString& table, const QString& list)
{
    TContentFilter filter;
    const QList<TSample> samples = ReadList(list);
    for (const TSample& sample : samples)
        filter.LearnMail(ReadMessage(sample.Path), !sample.Spam);
    return filter.Tokenizer().SaveToFile(table) ? 0 : 1;
}

// Writes one score per list entry, in list order, so Compare can pair score line i with
// testing[i]. The output is built in memory and written once.
int Classify(const QString& table, const QString& list, const QString& out)
{
    TContentFilter filter;
    filter.Tokenizer().LoadFromFile(table);
    QFile result(out);
    if (!result.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QByteArray lines;
    for (const TSample& sample : ReadList(list))
        lines += QByteArray::number(filter.Judge(ReadMessage(sample.Path))) + '\n';
    result.write(lines);
    return 0;
}

// Runs a process to its end; returns wall-clock seconds, or -1 on failure.
double Timed(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    // The timing covers start-up, work and exit of the whole child. A normal exit with any exit
    // code counts as a run. Only a crash or a failed wait gives -1.
    QProcess process;
    // Keeping stderr apart leaves only bogofilter's verdict lines in the captured stdout.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(program));
        return -1;
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (output)
        *output = process.readAllStandardOutput();
    return seconds;
}

// Writes the "S path"/"H path" format that ReadList parses.
bool WriteList(const QString& path, const QList<TSample>& samples)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const TSample& sample : samples)
        file.write((sample.Spam ? "S " : "H ") + sample.Path.toUtf8() + '\n');
    return true;
}

// spam -1 selects every sample, 0 selects ham and 1 selects spam. Input order is kept, so
// Paths(testing, -1) lines up with the indices of testing.
QStringList Paths(const QList<TSample>& samples, int spam)
{
    QStringList paths;
    for (const TSample& sample : samples) {
        if (spam < 0 || sample.Spam == (spam == 1))
            paths.append(sample.Path);
    }
    return paths;
}

// Each rate is a count divided by seconds: 1000 learned in 2.0 s prints 500.0. The false-positive
// and false-negative columns print as count/total.
void PrintRow(const char* name, int learned, double learnSeconds, int tested, double classifySeconds, int fp,
              int fn, int hams, int spams)
{
    std::printf("%-34s %10.1f %12.1f %6d/%-5d %6d/%-5d\n", name, learned / learnSeconds,
                tested / classifySeconds, fp, hams, fn, spams);
    (void)learnSeconds;
}

// Folders are taken in name order. A name starting with "spam" marks spam, a name containing "ham"
// marks ham, and all other folders are skipped. Within each folder the *.txt files at even indices
// train and the rest test, so 5 files give 3 training and 2 test messages.
int Compare(const QString& corpus, const QString& work, const QString& self)
{
    // Every second message of each folder trains, the others are judged; the split is fixed by file name.
    QList<TSample> training, testing;
    QStringList folders = QDir(corpus).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& folder : folders) {
        const bool spam = folder.startsWith(QStringLiteral("spam"));
        if (!spam && !folder.contains(QStringLiteral("ham")))
            continue;
        QStringList files =
            QDir(QDir(corpus).filePath(folder)).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
        for (int i = 0; i < files.size(); ++i)
            (i % 2 == 0 ? training : testing).append({QDir(corpus).filePath(folder + u'/' + files[i]), spam});
    }
    if (training.isEmpty() || testing.isEmpty()) {
        std::fprintf(stderr, "no messages under %s\n", qPrintable(corpus));
        return 2;
    }
    QDir().mkpath(work);
    const QDir dir(work);
    const QString trainList = dir.filePath(QStringLiteral("train.lst"));
    const QString testList = dir.filePath(QStringLiteral("test.lst"));
    WriteList(trainList, training);
    WriteList(testList, testing);
    const int hams = static_cast<int>(Paths(testing, 0).size());
    const int spams = static_cast<int>(Paths(testing, 1).size());

    // Pravon.
    const QString table = dir.filePath(QStringLiteral("Pravon.afi"));
    const QString scores = dir.filePath(QStringLiteral("pravon.scores"));
    // Removing the old table keeps classify from reading a table left over from an earlier run if
    // learn fails to write one.
    QFile::remove(table);
    // The program runs itself as the child so that, like bogofilter, Pravon's time includes
    // process start-up.
    const double pravonLearn = Timed(self, {QStringLiteral("learn"), table, trainList});
    const double pravonClassify = Timed(self, {QStringLiteral("classify"), table, testList, scores});
    QFile scoreFile(scores);
    scoreFile.open(QIODevice::ReadOnly);
    const QList<QByteArray> scoreLines = scoreFile.readAll().split('\n');
    int pravonFp = 0, pravonFn = 0;
    // The loop stops at the shorter of the two lists, which ignores the empty entry that split
    // leaves after the final newline.
    for (int i = 0; i < testing.size() && i < scoreLines.size(); ++i) {
        const bool spam = scoreLines[i].toInt() >= kPravonLimit;
        pravonFp += spam && !testing[i].Spam;
        pravonFn += !spam && testing[i].Spam;
    }

    // bogofilter with its own configuration; "S" is its spam verdict, "U" (unsure) and "H" are not spam.
    const QString bogoDir = dir.filePath(QStringLiteral("bogofilter"));
    // Removing the folder starts bogofilter's database empty on every run.
    QDir(bogoDir).removeRecursively();
    QDir().mkpath(bogoDir);
    const QString bogofilter = QStringLiteral("bogofilter");
    // Spam is registered with -s and ham with -n. The learn time is the sum of both runs.
    double bogoLearn = Timed(
        bogofilter, QStringList{QStringLiteral("-d"), bogoDir, QStringLiteral("-s"), QStringLiteral("-B")} +
                        Paths(training, 1));
    bogoLearn += Timed(
        bogofilter, QStringList{QStringLiteral("-d"), bogoDir, QStringLiteral("-n"), QStringLiteral("-B")} +
                        Paths(training, 0));
    QByteArray verdicts;
    // The output is expected to hold one verdict line per test file, in argument order, and line i
    // is compared with testing[i].
    const double bogoClassify =
        Timed(bogofilter,
              QStringList{QStringLiteral("-d"), bogoDir, QStringLiteral("-t"), QStringLiteral("-B")} +
                  Paths(testing, -1),
              &verdicts);
    const QList<QByteArray> verdictLines = verdicts.split('\n');
    int bogoFp = 0, bogoFn = 0;
    for (int i = 0; i < testing.size() && i < verdictLines.size(); ++i) {
        const bool spam = verdictLines[i].startsWith('S');
        bogoFp += spam && !testing[i].Spam;
        bogoFn += !spam && testing[i].Spam;
    }
    // Failures are checked only after both sides have run, so one failure still costs the full
    // comparison time.
    if (pravonLearn < 0 || pravonClassify < 0 || bogoLearn < 0 || bogoClassify < 0)
        return 1;

    const int learned = static_cast<int>(training.size());
    const int tested = static_cast<int>(testing.size());
    std::printf("training messages %d, test messages %d (%d ham, %d spam)\n\n", learned, tested, hams, spams);
    std::printf("%-34s %10s %12s %12s %12s\n", "", "learn msg/s", "classify msg/s", "false pos.",
                "false neg.");
    PrintRow("Pravon (limit 90)", learned, pravonLearn, tested, pravonClassify, pravonFp, pravonFn, hams,
             spams);
    PrintRow("bogofilter (own verdict)", learned, bogoLearn, tested, bogoClassify, bogoFp, bogoFn, hams,
             spams);
    // Both sides handle the same message counts, so the ratio of times is the ratio of
    // throughputs. Bogofilter at 3.0 s and Pravon at 1.5 s gives 2.00.
    const double classifyRatio = bogoClassify / pravonClassify;
    const double learnRatio = bogoLearn / pravonLearn;
    std::printf("\nthroughput ratio Pravon/bogofilter: learn %.2f, classify %.2f (must be >= 1.0)\n",
                learnRatio, classifyRatio);
    // The exit code is 0 only when Pravon learns and classifies at least as fast as bogofilter;
    // otherwise it is 3. Code 2 means no corpus or bad usage, and code 1 means a child process
    // failed.
    return classifyRatio >= 1.0 && learnRatio >= 1.0 ? 0 : 3;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The compare verb passes this executable's own path so that its learn and classify runs reuse
    // the same binary.
    if (args.size() == 4 && args[1] == u"compare")
        return Compare(args[2], args[3], QCoreApplication::applicationFilePath());
    if (args.size() == 4 && args[1] == u"learn")
        return Learn(args[2], args[3]);
    if (args.size() == 5 && args[1] == u"classify")
        return Classify(args[2], args[3], args[4]);
    std::fprintf(stderr,
                 "usage: %s compare CORPUS_DIR WORK_DIR | learn TABLE LIST | classify TABLE LIST OUT\n",
                 argv[0]);
    return 2;
}
