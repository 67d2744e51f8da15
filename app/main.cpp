// The game program: flags and early logging, the SDL context on the main thread (which becomes
// the UI thread), the application object, the message loop, and teardown.
#include <memory>

#include "rex/cvar.h"
#include "rex/logging.h"
#include "rex/ui/windowed_app_context.h"
#include "skarvel_app.h"

int main(int argc, char** argv) {
  std::vector<std::string> positional = rex::cvar::Init(argc, argv);
  rex::cvar::ApplyEnvironment();
  rex::InitLoggingEarly();

  int exit_code = 1;
  auto context = std::make_unique<rex::ui::SDLWindowedAppContext>();
  if (context->Initialize()) {
    std::unique_ptr<rex::ReXApp> app = rex::ui::GetWindowedAppCreator()(*context);
    app->SetParsedPositionalOptions(
        rex::ui::PairPositionalOptions(app->positional_option_names(), positional));
    exit_code = app->OnInitialize() ? context->RunMainMessageLoop() : 1;
    context->ExecutePendingFunctionsFromUIThread(false);
    app->OnDestroy();
    app.reset();
  }
  context.reset();
  rex::FlushLogging();
  return exit_code;
}
