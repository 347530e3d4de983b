#pragma once

#include <QWidget>

#include <functional>

namespace corvath {

// The visible window. The window manager's close request does not close it
// directly; it goes to the program's one shutdown.
class MainWindow : public QWidget {
    Q_OBJECT
  public:
    MainWindow(QWidget* root, std::function<void()> onCloseRequest);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    std::function<void()> onCloseRequest_;
};

} // namespace corvath
