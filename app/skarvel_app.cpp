#include "skarvel_app.h"

#include "achievement_toast.h"
#include "plume_d3d_hooks.h"
#include "port/frontend/settings_start.h"
#include "port/online/online_start.h"

// The translated program's description, from the game library linked into this program.
extern "C" const rex::PPCImageInfo PPCImageConfig;

std::unique_ptr<rex::ReXApp> SkarvelApp::Create(rex::ui::WindowedAppContext& app_context) {
  return std::unique_ptr<rex::ReXApp>(new SkarvelApp(app_context, "skarvel", PPCImageConfig, ""));
}

void SkarvelApp::OnPreSetup(rex::RuntimeConfig&) { morvane::settings::ApplyAtStart(); }

void SkarvelApp::OnPostSetup() {
  MorvaneAchievementToastStart();
  morvane::plume_d3d::InstallPlumeRuntimeHooks();
  morvane::online::StartLobbyNetwork();
}

void SkarvelApp::OnPostInitLogging() {
  rex::GetLogger("core")->info("Morvane {} ({})", kVersion, kBuild);
}

namespace rex::ui {
WindowedAppCreator GetWindowedAppCreator() { return &SkarvelApp::Create; }
}  // namespace rex::ui
