// Our subclass on each watched box, and the engine of each thread of the
// client that has such boxes. The subclass is the old kind, the box's
// window procedure replaced, as other add-ons of the client do it, and stays
// on the box for the box's life: another add-on may have put its own on top
// and will one day put ours back. A box nobody of ours watches any more just
// passes every message on. The box's record goes once the window system
// says the box is gone, not when a message says so: anyone can send one.
#include "hookdll/win32_port.h"
#include "text/ascii.h"

#include <atomic>

namespace vulser::hookdll {

namespace {

// One engine for each thread of the client that has boxes of ours: more
// than the client will ever have. A thread's engine stays with its id.
struct ThreadEngine {
  std::atomic<DWORD> thread;
  Engine engine;
};
ThreadEngine g_threads[enter::kMaxThreads];

}  // namespace

Engine* EngineOf(DWORD thread, bool take) {
  for (ThreadEngine& t : g_threads) {
    if (t.thread.load() == thread) return &t.engine;
  }
  if (!take) return nullptr;
  for (ThreadEngine& t : g_threads) {
    DWORD free = 0;
    if (t.thread.compare_exchange_strong(free, thread)) return &t.engine;
  }
  return nullptr;
}

namespace {

Engine* ThisThreadsEngine() { return EngineOf(GetCurrentThreadId(), false); }

LRESULT CallLayer(const Win32Port::BoxData& data, int layer, HWND box, UINT message, WPARAM wParam,
                  LPARAM lParam) {
  const WNDPROC previous = data.previous[layer];
  return data.unicode[layer] ? CallWindowProcW(previous, box, message, wParam, lParam)
                             : CallWindowProcA(previous, box, message, wParam, lParam);
}

LRESULT Subclassed(int layer, HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  Engine* engine = ThisThreadsEngine();
  Engine::Box* record = engine != nullptr ? engine->Find(Value(box)) : nullptr;
  // Only a caller that kept our procedure past the box's end gets here.
  if (record == nullptr || layer >= record->data.layers) return DefWindowProcW(box, message, wParam, lParam);
  // A layer of ours that was cut out of the chain, still called by someone
  // who kept it: only the newest acts, the others pass everything on.
  if (layer != record->data.layers - 1) return CallLayer(record->data, layer, box, message, wParam, lParam);
  if (message == wire::Registered().watching) {
    return engine->Watching(Value(box), Value(reinterpret_cast<HWND>(wParam))) ? wire::kWatching : wire::kSubclassed;
  }
  const bool isEnter = message == WM_CHAR && wParam == vulser::ascii::kEnterChar;
  const auto kind = isEnter ? enter::Message::kEnter : enter::Message::kOther;
  LRESULT result = 0;
  engine->Deliver(*record, kind, [&] { result = CallLayer(record->data, layer, box, message, wParam, lParam); });
  return result;
}

template <int Layer>
LRESULT CALLBACK SubclassProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  return Subclassed(Layer, box, message, wParam, lParam);
}

}  // namespace

// One procedure for each layer the table has room for: a new size of the
// table needs as many here.
static_assert(enter::kMaxLayers == 4);
const WNDPROC kLayerProcs[enter::kMaxLayers] = {&SubclassProc<0>, &SubclassProc<1>, &SubclassProc<2>, &SubclassProc<3>};

}  // namespace vulser::hookdll
