// guide2pdf: lays out a Markdown file with its pictures and prints it to a PDF file.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>
#include <cstdio>

#include "tools/guide2pdf/guide_layout.h"

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fputs("usage: guide2pdf GUIDE.md OUTPUT.pdf\n", stderr);
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "guide2pdf: cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument document;
    // Pictures are named relative to the guide.
    document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(source).absolutePath() + "/"));
    QFont font("DejaVu Sans");
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(10);
    document.setDefaultFont(font);

    QPdfWriter writer(QString::fromLocal8Bit(argv[2]));
    writer.setTitle("Tavrel Modem Diagnostic Tool - User Guide");
    writer.setCreator("guide2pdf");
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
    writer.setResolution(96);
    // Laid out for the printable area; print() then breaks it into pages where the layout says.
    modemdiag::LayOutGuide(document, QString::fromUtf8(source.readAll()),
                           writer.pageLayout().paintRectPixels(writer.resolution()).size());
    document.print(&writer);
    return QFileInfo::exists(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
