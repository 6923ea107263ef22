// The reference of bench_program_start: a bare Qt Widgets program with a dialog of
// the main screen's size and make-up (a row of buttons, a table with its header,
// a few text lines, Chinese captions), shown on the same screen and saved as the
// window layer saves a shown window: the picture of the screen (the dialog covers
// it) as the dialog's one paint left it, written as PNG into the image's
// screenshots/ folder under "NNNN-<program>-window.png", as soon as the dialog
// has been painted. It then waits to be ended.
#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

// A dialog that says when its first paint is under way: its children are
// painted in the same pass, before the loop runs again.
class PaintedDialog : public QDialog
{
public:
    PaintedDialog() : QDialog(nullptr, Qt::FramelessWindowHint) {}
    std::function<void()> Painted;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QDialog::paintEvent(event);
        if (Painted) std::exchange(Painted, nullptr)();
    }
};

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);

    PaintedDialog dialog;
    dialog.setFixedSize(640, 480);
    auto* rows = new QVBoxLayout(&dialog);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    auto* top = new QHBoxLayout;
    auto* readout = new QLabel(QStringLiteral("0.00µs   001-01   T0.00   V0.000   A0.00   T0 0.00"));
    readout->setMinimumHeight(210);
    readout->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    top->addWidget(readout, 2);
    auto* facts = new QGridLayout;
    const char16_t* names[][2] = {{u"工程名称", u"SITE"},     {u"构件名称", u"未命名"},   {u"测试方式", u"对测"},
                                  {u"测试距离", u"200 mm"},   {u"推定值", u"<10.0MPa"},   {u"最小测区强度", u"0.0MPa"},
                                  {u"强度平均值", u"0.0MPa"}, {u"强度标准差", u"0.00MPa"}};
    int line = 0;
    for (const auto& fact : names) {
        facts->addWidget(new QLabel(QString::fromUtf16(fact[0]) + QStringLiteral(":")), line, 0);
        facts->addWidget(new QLabel(QString::fromUtf16(fact[1])), line, 1);
        ++line;
    }
    top->addLayout(facts, 1);
    rows->addLayout(top);

    auto* table = new QTableWidget(8, 8);
    const char16_t* columns[] = {u"测点序号",         u"测距(mm)", u"声时(µs)",   u"平均波速(km/s)",
                                 u"修正后波速(km/s)", u"平均回弹", u"修正后回弹", u"换算强度(MPa)"};
    for (int c = 0; c < 8; ++c)
        table->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf16(columns[c])));
    table->verticalHeader()->hide();
    rows->addWidget(table, 1);

    auto* buttons = new QHBoxLayout;
    for (const char16_t* caption : {u"参数", u"采样", u"保存", u"复测", u"文件", u"退出"})
        buttons->addWidget(new QPushButton(QString::fromUtf16(caption)));
    rows->addLayout(buttons);

    // Saved once painted, as the layer saves a window when its loop goes idle
    // after the first paint: the picture is the screen's, copied from what the
    // paint left in the window's backing store (no second paint, as a grab()
    // of the widget would make).
    const char* root = std::getenv("R8_DEVICE_ROOT");
    std::string program = argv[0];
    if (auto slash = program.rfind('/'); slash != std::string::npos) program.erase(0, slash + 1);
    if (auto dot = program.rfind('.'); dot != std::string::npos && dot > 0) program.resize(dot);
    const std::string path = std::string(root ? root : "") + "/screenshots/0001-" + program + "-window.png";
    std::function<void()> save = [&] {
        QPixmap screen = dialog.screen()->grabWindow(dialog.winId());
        if (screen.isNull()) {
            QTimer::singleShot(0, &dialog, save); // not on the screen yet
            return;
        }
        screen.toImage().save(QString::fromStdString(path), "PNG");
    };
    dialog.Painted = [&] {
        if (root && *root) QTimer::singleShot(0, &dialog, save);
    };
    dialog.show();
    return app.exec();
}
