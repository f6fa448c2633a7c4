#pragma once

#include "tests/support/TestSupport.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <vector>

namespace kvtest {

// A passage of the product's code that may stand only in some files: a way past a guarantee the
// compiler cannot hold alone.
struct TProductPassage
{
    const char* Name;
    QRegularExpression Pattern;
    // The product files that may hold it, and must: a passage that moved is looked at again.
    QSet<QString> Allowed;
};

// Looks through every product source: each passage stands in its allowed files only, and in
// each of them.
inline void ExpectPassagesWhereAllowed(const std::vector<TProductPassage>& passages)
{
    const QString root = SourceDir();
    const QStringList sources = ProductSources();
    ASSERT_GT(sources.size(), 300) << root.toStdString();
    QMap<QString, QSet<QString>> found;
    for (const QString& relative : sources) {
        QFile file(root + u'/' + relative);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (const TProductPassage& p : passages) {
            if (text.contains(p.Pattern))
                found[QString::fromUtf8(p.Name)].insert(relative);
        }
    }
    for (const TProductPassage& p : passages) {
        const QSet<QString> at = found.value(QString::fromUtf8(p.Name));
        for (const QString& file : at)
            EXPECT_TRUE(p.Allowed.contains(file)) << p.Name << " in " << file.toStdString();
        for (const QString& file : p.Allowed)
            EXPECT_TRUE(at.contains(file)) << p.Name << " no longer in " << file.toStdString();
    }
}

} // namespace kvtest
