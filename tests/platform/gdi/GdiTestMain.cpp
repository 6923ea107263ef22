// The GDI tests run inside a QGuiApplication on the offscreen platform. Objects
// below are made during static initialisation, before the application exists, as
// the programs' global fonts and brushes are.
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "GdiTestMain.h"

namespace gditest
{

StaticObjects::StaticObjects()
{
    font.CreateFont(22, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, FF_SWISS, u"\u5B8B\u4F53");
    brush.CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    pen.CreatePen(PS_SOLID, 1, RGB(0xAB, 0xCD, 0xEF));
    appExistedAtCreation = QCoreApplication::instance() != nullptr;
    // Measuring needs the application: before it, the call fails instead of guessing.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&font);
    SIZE size{-1, -1};
    measuredBeforeApp = ::GetTextExtentPoint32(dc, u"A", 1, &size);
    dc.SelectStockObject(SYSTEM_FONT);
}

StaticObjects g_static;

} // namespace gditest

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
