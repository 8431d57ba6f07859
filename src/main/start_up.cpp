/*
 * Assembles the application and hands control to its event loop. The registrations go into the
 * builder first, then the context is made on a separate thread, and both meet in build(). A step
 * that fails ends the process through exit_fatal, so the code after it unpacks results without
 * testing again.
 */
#include "main/start_up.hpp"

#include <cstring>

#include "base/fatal.hpp"
#include "main/context_thread.hpp"
#include "main/serve_app_scheme.hpp"
#include "main/setup_shell.hpp"
#include "main/shared_state.hpp"
#include "platform/application.hpp"
#include "url/app_origin.hpp"

namespace vesmire {

void on_run_event(platform::AppHandle app, platform::RunEvent event) {
  if (event == platform::RunEvent::Exit) end_shared_state(app);
}

void run_program(const FileTable& files, platform::WindowEventHandler on_window_event) {
  platform::hold_ending_signals();
  platform::AppBuilder builder;
  builder.plugin(platform::Plugin::Opener)
      .plugin(platform::Plugin::Dialogs)
      .plugin(platform::Plugin::Updater)
      .on_window_event(std::move(on_window_event))
      .register_asynchronous_uri_scheme_protocol(std::string(APP_SCHEME), serve_app_scheme)
      .setup(setup_shell);

  std::optional<Result<AppContext>> context;
  // The closure writes to a local by reference and the lines below read it, so this call must not
  // return before the thread has finished.
  Status started =
      run_on_thread_with_stack(CONTEXT_STACK_SIZE, CONTEXT_THREAD_NAME, [&] { context = context_thread_main(files); });
  if (started) exit_fatal("unable to create thread with 8MiB stack: " + started->message);
  if (!context || error_of(*context)) exit_fatal("the generated application context failed during its creation");

  Result<platform::App> built = std::move(builder).build(std::get<AppContext>(std::move(*context)));
  if (const Error* error = error_of(built)) exit_fatal("Vesmire桌面端起不来: " + error->message);
  std::get<platform::App>(built).run(on_run_event);
}

}  // namespace vesmire
