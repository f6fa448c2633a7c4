// Arbitrary bytes as an enhanced or Windows metafile: inspected, and when accepted played onto
// a small bitmap (stretched, so every coordinate goes through the mapping) and converted to
// the 16-bit format, which plays the picture once more through the writer.
#include "platform/gfx/Images.h"
#include "platform/gfx/Metafile.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The toolkit's font configuration is loaded once, on the first text, and kept for the life of
// the process: it is no leak of the player, and a run must end only on real findings.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QGuiApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "fuzz_metafile";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    TMetafile metafile;
    if (!metafile.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    TBitmap bitmap(48, 32);
    metafile.DrawOn(bitmap.Canvas(), TRect(2, 3, 45, 30));
    if (metafile.Kind() == TMetafileKind::Enhanced && metafile.Width() <= 4096 && metafile.Height() <= 4096)
        (void)metafile.WindowsBytes();
    return 0;
}
