#include "vcl/qt/QtBackend.h"

#include <QApplication>

#include "vcl/Headless.h"

namespace vcl::qt {

std::unique_ptr<Backend> MakeQtBackend(int& argc, char** argv) {
  new QApplication(argc, argv);
  return std::make_unique<Headless>();
}

}  // namespace vcl::qt
