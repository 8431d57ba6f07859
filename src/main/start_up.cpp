#include "main/start_up.hpp"

#include <cstring>

#include "base/fatal.hpp"
#include "main/context_thread.hpp"
#include "main/serve_app_scheme.hpp"
#include "main/setup_shell.hpp"
#include "platform/application.hpp"
#include "url/app_origin.hpp"

namespace vesmire {

void run_program(const FileTable& files, platform::WindowEventHandler on_window_event) {
  platform::AppBuilder builder;
  builder.plugin(platform::Plugin::Opener)
      .plugin(platform::Plugin::Dialogs)
      .plugin(platform::Plugin::Updater)
      .on_window_event(std::move(on_window_event))
      .register_asynchronous_uri_scheme_protocol(std::string(APP_SCHEME), serve_app_scheme)
      .setup(setup_shell);

  std::optional<AppContext> context;
  int error =
      run_on_thread_with_stack(CONTEXT_STACK_SIZE, CONTEXT_THREAD_NAME, [&] { context = context_thread_main(files); });
  if (error) exit_fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error));
  if (!context) exit_fatal("the generated application context failed during its creation");

  platform::BuildResult built = std::move(builder).build(std::move(*context));
  if (!built.app) exit_fatal("Vesmire桌面端起不来: " + built.error);
  built.app->run([](platform::AppHandle, platform::RunEvent) {});
}

}  // namespace vesmire
