/*
 * Turns a close event into a call of the constructor's callback, which must not be empty.
 */
#include "app/MainWindow.h"

#include <QCloseEvent>

namespace corvath {

MainWindow::MainWindow(QWidget* root, std::function<void()> onCloseRequest)
    : QWidget(root, Qt::Window), onCloseRequest_(std::move(onCloseRequest)) {}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    onCloseRequest_();
}

} // namespace corvath
