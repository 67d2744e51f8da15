// The game program's application object: the name, the image description and three hooks.
#pragma once

#include <memory>

#include "rex_app.h"

namespace rex::ui {
// The creator of this program's application object.
using WindowedAppCreator = std::unique_ptr<ReXApp> (*)(WindowedAppContext&);
WindowedAppCreator GetWindowedAppCreator();
}  // namespace rex::ui

class SkarvelApp final : public rex::ReXApp {
 public:
  static constexpr const char* kVersion = "0.4.10";
  static constexpr const char* kBuild = "3692927";

  static std::unique_ptr<rex::ReXApp> Create(rex::ui::WindowedAppContext& app_context);

 protected:
  void OnPreSetup(rex::RuntimeConfig& config) override;
  void OnPostSetup() override;
  void OnPostInitLogging() override;

 private:
  using rex::ReXApp::ReXApp;
};
