#pragma once
#include <QApplication>
namespace pelmaro { class Application : public QApplication { public: using QApplication::QApplication; }; }
