// The drawing and the scaling keep their functions short enough to read whole: a function of
// more lines than the bound is listed with its file and first line.
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace {

constexpr int MaxBodyLines = 120;

// The functions of one source text whose bodies run over maxLines lines (the lines between the
// opening and the closing brace), as "name:line: signature (n lines)". The sources are laid out
// by the repository's format: a function's body opens with "{" alone on its line and closes with
// "}" alone at the same indentation, where a class, struct or enum closes with "};"; control
// statements and lambdas open their braces on their own line of code.
QStringList LongFunctions(const QString& name, const QString& text, int maxLines)
{
    QStringList found;
    const QStringList lines = text.split(u'\n');
    const QRegularExpression open(QStringLiteral("^(\\s*)\\{\\s*$"));
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = open.match(lines[i]);
        if (!m.hasMatch() || i == 0)
            continue;
        // A brace that continues a list or an expression is no body.
        const QString before = lines[i - 1].trimmed();
        if (before.isEmpty() || before.endsWith(u',') || before.endsWith(u'=') || before.endsWith(u'(') ||
            before.endsWith(u'{'))
            continue;
        // The signature from its first line: the lines above up to a blank one, a comment or the
        // end of something else.
        int first = i - 1;
        while (first > 0) {
            const QString above = lines[first - 1].trimmed();
            if (above.isEmpty() || above.startsWith(QStringLiteral("//")) || above.endsWith(u';') ||
                above.endsWith(u'}') || above.endsWith(u'{'))
                break;
            --first;
        }
        QString signature;
        for (int j = first; j < i; ++j)
            signature += (j == first ? QString() : QStringLiteral(" ")) + lines[j].trimmed();
        const QString close = m.captured(1) + u'}';
        int end = i + 1;
        while (end < lines.size() && !lines[end].startsWith(close))
            ++end;
        if (end == lines.size())
            continue;
        const QString closing = lines[end].trimmed();
        const bool function = closing == QStringLiteral("}");
        const int body = end - i - 1;
        if (function && body > maxLines)
            found.append(
                QStringLiteral("%1:%2: %3 (%4 lines)").arg(name).arg(i + 1).arg(signature).arg(body));
    }
    return found;
}

QStringList LongFunctionsIn(const QString& folder, int maxLines)
{
    QStringList found;
    QDirIterator it((kvtest::SourceDir() + QStringLiteral("/")) + folder,
                    {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString name = file.fileName().mid(int(kvtest::SourceDir().size() + 1));
        found.append(LongFunctions(name, QString::fromUtf8(file.readAll()), maxLines));
    }
    found.sort();
    return found;
}

// The reader itself, on a small text: it must find a long function and pass over the braces
// that are not a function's body.
TEST(FunctionLength, TheReaderFindsOnlyLongFunctionBodies)
{
    const auto body = [](int n) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QStringLiteral("    f(%1);\n").arg(i);
        return s;
    };
    const QString text = QStringLiteral("namespace {\n\nint Short()\n{\n") + body(3) +
                         QStringLiteral("}\n\nstruct TBig\n{\n") + body(6) + QStringLiteral("};\n\n") +
                         QStringLiteral("const int table[] = {\n    1,\n    {\n") + body(6) +
                         QStringLiteral("    },\n};\n\n") +
                         QStringLiteral("void Long(int a,\n          int b)\n{\n") +
                         QStringLiteral("    if (a) {\n") + body(4) + QStringLiteral("    }\n") +
                         QStringLiteral("    auto g = [&]() {\n") + body(1) +
                         QStringLiteral("    };\n}\n\n") + QStringLiteral("} // namespace\n");
    EXPECT_EQ(LongFunctions(QStringLiteral("x.cpp"), text, 5).join(u'\n').toStdString(),
              "x.cpp:34: void Long(int a, int b) (9 lines)");
    EXPECT_TRUE(LongFunctions(QStringLiteral("x.cpp"), text, 9).isEmpty());
}

TEST(FunctionLength, NoFunctionOfTheDrawingOrTheScalingIsOverTheBound)
{
    for (const QString& folder : {QStringLiteral("draw"), QStringLiteral("scale")}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(LongFunctionsIn(folder, MaxBodyLines).join(u'\n').toStdString(), "");
    }
}

} // namespace
