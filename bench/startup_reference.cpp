// The least Qt Widgets program with text, the reference for start-up: one
// window holding one label and one button.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

int main(int, char**)
{
    char name[] = "startup-reference";
    char* arguments[] = {name, nullptr};
    int count = 1;
    QApplication application(count, arguments);
    QWidget window;
    // Named as on Linux; Windows would take the executable's file name.
    window.setWindowTitle(QStringLiteral("startup-reference"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Reference")));
    layout->addWidget(new QPushButton(QStringLiteral("Button")));
    window.show();
    return QApplication::exec();
}
