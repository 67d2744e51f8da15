#include "rex/ui/imgui_dialogs.h"

#include <imgui.h>

#include "rex/cvar.h"
#include "rex/ui/imgui_drawer.h"
#include "rex/ui/log_capture_sink.h"

namespace rex::ui {

ImGuiDialog::ImGuiDialog(ImGuiDrawer* drawer) : drawer_(drawer) { drawer_->AddDialog(this); }
ImGuiDialog::~ImGuiDialog() { drawer_->RemoveDialog(this); }

DebugOverlayDialog::DebugOverlayDialog(ImGuiDrawer* drawer, Provider provider)
    : ImGuiDialog(drawer), provider_(std::move(provider)) {}

void DebugOverlayDialog::OnDraw(ImGuiIO& io) {
  ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(0.6f);
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                           ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
  if (ImGui::Begin("Debug overlay", nullptr, flags)) {
    ImGui::Text("overlay %.1f fps", io.Framerate);
    if (provider_) {
      FrameStats s = provider_();
      ImGui::Text("guest %.1f fps, %.2f ms, frame %llu", s.frames_per_second, s.frame_time_ms,
                  static_cast<unsigned long long>(s.frame_count));
    } else {
      ImGui::TextUnformatted("guest: no frame figures");
    }
  }
  ImGui::End();
}

ConsoleDialog::ConsoleDialog(ImGuiDrawer* drawer, std::shared_ptr<LogCaptureSink> sink)
    : ImGuiDialog(drawer), sink_(std::move(sink)) {}

void ConsoleDialog::OnDraw(ImGuiIO& io) {
  ImGui::SetNextWindowPos(ImVec2(0, io.DisplaySize.y * 0.55f), ImGuiCond_Always);
  ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x, io.DisplaySize.y * 0.45f), ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(0.85f);
  if (ImGui::Begin("Console", nullptr,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings)) {
    if (sink_) {
      std::vector<LogCaptureSink::Entry> entries = sink_->Snapshot();
      for (const auto& e : entries) {
        ImVec4 colour = e.level >= spdlog::level::err     ? ImVec4(1.0f, 0.4f, 0.4f, 1.0f)
                        : e.level == spdlog::level::warn  ? ImVec4(1.0f, 0.85f, 0.3f, 1.0f)
                        : e.level <= spdlog::level::debug ? ImVec4(0.6f, 0.6f, 0.6f, 1.0f)
                                                          : ImVec4(0.9f, 0.9f, 0.9f, 1.0f);
        ImGui::PushStyleColor(ImGuiCol_Text, colour);
        ImGui::TextUnformatted(e.line.c_str());
        ImGui::PopStyleColor();
      }
      uint64_t total = sink_->total();
      if (total != seen_total_) {
        ImGui::SetScrollHereY(1.0f);
        seen_total_ = total;
      }
    }
  }
  ImGui::End();
}

SettingsDialog::SettingsDialog(ImGuiDrawer* drawer, std::filesystem::path config_path)
    : ImGuiDialog(drawer), config_path_(std::move(config_path)) {}

void SettingsDialog::OnDraw(ImGuiIO& io) {
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f),
                          ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(640, 420), ImGuiCond_Appearing);
  if (ImGui::Begin("Settings", nullptr,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
    ImGui::Text("Configuration file: %s", config_path_.string().c_str());
    ImGui::Separator();
    if (ImGui::BeginTable("flags", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY)) {
      ImGui::TableSetupColumn("flag");
      ImGui::TableSetupColumn("value");
      ImGui::TableSetupColumn("category");
      ImGui::TableHeadersRow();
      for (const cvar::FlagInfo& f : cvar::ListFlags()) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(f.name.c_str());
        if (ImGui::IsItemHovered() && !f.help.empty()) ImGui::SetTooltip("%s", f.help.c_str());
        ImGui::TableNextColumn();
        std::string value = cvar::GetFlagText(f.name).value_or("");
        ImGui::TextUnformatted(value.c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(f.category.c_str());
      }
      ImGui::EndTable();
    }
  }
  ImGui::End();
}

AchievementsOverlayDialog::AchievementsOverlayDialog(ImGuiDrawer* drawer, ImmediateDrawer*,
                                                     Runtime*, system::AchievementManager* manager)
    : ImGuiDialog(drawer), manager_(manager) {}

void AchievementsOverlayDialog::OnDraw(ImGuiIO& io) {
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f),
                          ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(520, 380), ImGuiCond_Appearing);
  if (ImGui::Begin("Achievements", nullptr,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
    std::vector<system::Achievement> list = manager_->achievements();
    if (list.empty()) ImGui::TextUnformatted("This title has no achievements.");
    for (const auto& a : list) {
      ImGui::Text("%s %s (%u)", a.unlocked ? "[x]" : "[ ]", a.name.c_str(), a.gamerscore);
      if (!a.description.empty()) ImGui::TextDisabled("    %s", a.description.c_str());
    }
  }
  ImGui::End();
}

AchievementToastDialog::AchievementToastDialog(ImGuiDrawer* drawer, ImmediateDrawer*, Runtime*)
    : AchievementNotificationDialog(drawer) {}

void AchievementToastDialog::OnAchievementEvent(const system::AchievementEvent& event) {
  std::lock_guard lock(mutex_);
  queue_.push_back(event);
}

size_t AchievementToastDialog::pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void AchievementToastDialog::OnDraw(ImGuiIO& io) {
  system::AchievementEvent current;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return;
    auto now = std::chrono::steady_clock::now();
    if (!showing_) {
      showing_ = true;
      shown_since_ = now;
    } else if (now - shown_since_ > kShowFor) {
      queue_.pop_front();
      showing_ = false;
      return;
    }
    current = queue_.front();
  }
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x - 10, 10), ImGuiCond_Always, ImVec2(1.0f, 0.0f));
  ImGui::SetNextWindowBgAlpha(0.8f);
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                           ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                           ImGuiWindowFlags_NoInputs;
  if (ImGui::Begin("Achievement unlocked", nullptr, flags)) {
    ImGui::Text("Achievement unlocked: %s", current.name.c_str());
    if (current.gamerscore) ImGui::Text("%u G", current.gamerscore);
  }
  ImGui::End();
}

}  // namespace rex::ui
