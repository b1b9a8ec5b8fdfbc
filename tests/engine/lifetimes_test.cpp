// Lifetimes across the engine: tweens whose owner goes away mid-frame, time domains of
// tweens, engines that share nothing, and tasks that await the end of a sequence or a task.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineFixture.h"

using namespace engine;

namespace {
using Log = std::vector<std::string>;

const char* Name(Outcome o) { return o == Outcome::Completed ? "completed" : "cancelled"; }

Task AwaitTween(TweenHandle h, Log* log) {
  log->push_back("waiting");
  Outcome o = co_await Finished(h);
  log->push_back(Name(o));
}

Task AwaitTask(TaskHandle h, Log* log) {
  log->push_back("waiting");
  Outcome o = co_await Finished(h);
  log->push_back(Name(o));
}

Task Sleep(double seconds, Log* log, bool fail = false) {
  co_await WaitSeconds(seconds);
  if (fail) throw std::runtime_error("boom");
  log->push_back("slept");
}
}  // namespace

// One long frame must behave as many short ones when a callback destroys the owner: the
// frame that covers three steps stops after the first step's callback.
TEST(TweenLifetimes, CallbackThatDestroysTheOwnerEndsTheSequenceInAnyFrameSize) {
  struct Case {
    const char* name;
    double frame;
    int frames;
    bool separateOwner;  // the owner is a holder, the tracks move a card that survives
  };
  const Case cases[] = {
      {"one 0.25 s frame", 0.25, 1, false},
      {"short frames", 1.0 / 60, 20, false},
      {"one 0.25 s frame, holder owns", 0.25, 1, true},
      {"short frames, holder owns", 1.0 / 60, 20, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManualEngine m;
    Node* holder = m.Root().AddChild<Node>("holder");
    Node* card = c.separateOwner ? m.Root().AddChild<Node>("card") : holder->AddChild<Node>("card");
    Log log;
    Sequence seq;
    seq.MoveLocal(card, {1, 0}, 0.08, Ease::Linear)
        .Then([&] {
          log.push_back("first");
          holder->Destroy();
        })
        .Then([&] { log.push_back("first, second callback"); })
        .MoveLocal(card, {2, 0}, 0.08, Ease::Linear)
        .Then([&] { log.push_back("second"); })
        .MoveLocal(card, {3, 0}, 0.08, Ease::Linear)
        .Then([&] { log.push_back("third"); })
        .OnComplete([&] { log.push_back("complete"); });
    if (c.separateOwner) seq.SetOwner(holder);
    auto h = m.eng.Tweens().Play(std::move(seq));
    for (int i = 0; i < c.frames; ++i) m.Frame(c.frame);
    EXPECT_EQ(log, (Log{"first"}));
    EXPECT_FALSE(h.Playing());
    if (c.separateOwner) {
      EXPECT_FLOAT_EQ(card->localPosition.x, 1);  // no later step moved it
    }
  }
}

TEST(TweenLifetimes, KillAndCompleteAllRunNoCallbackOfAGoneOwner) {
  for (bool viaKill : {true, false}) {
    SCOPED_TRACE(viaKill ? "Kill(h, true)" : "CompleteAll(true)");
    ManualEngine m;
    Node* gone = m.Root().AddChild<Node>("gone");
    Node* cut = m.Root().AddChild<Node>("cut");
    Log log;
    auto h = m.eng.Tweens().Play(
        Sequence().MoveLocal(gone, {1, 0}, 1.0).Then([&] { log.push_back("gone step"); }).OnComplete([&] {
          log.push_back("gone complete");
        }));
    // A second sequence whose own first callback destroys its owner, cut short in the jump.
    auto h2 = m.eng.Tweens().Play(Sequence()
                                      .MoveLocal(cut, {1, 0}, 1.0)
                                      .Then([&] {
                                        log.push_back("cut first");
                                        cut->Destroy();
                                      })
                                      .MoveLocal(cut, {2, 0}, 1.0)
                                      .Then([&] { log.push_back("cut second"); })
                                      .OnComplete([&] { log.push_back("cut complete"); }));
    gone->Destroy();  // still in the tree's free list: the tween has not noticed yet
    if (viaKill) {
      m.eng.Tweens().Kill(h, true);
      m.eng.Tweens().Kill(h2, true);
    } else {
      m.eng.Tweens().CompleteAll(true);
    }
    EXPECT_EQ(log, (Log{"cut first"}));
    EXPECT_EQ(m.eng.Tweens().ActiveCount(), 0u);
  }
}

TEST(TweenLifetimes, GameSequencesFreezeAtTimeScaleZeroRealOnesDoNot) {
  for (TimeKind kind : {TimeKind::Game, TimeKind::Real}) {
    SCOPED_TRACE(kind == TimeKind::Game ? "game" : "real");
    ManualEngine m;
    Node* n = m.Root().AddChild<Node>("n");
    bool done = false;
    m.eng.GetClock().SetTimeScale(0);
    m.eng.Tweens().Play(
        Sequence(kind).MoveLocal(n, {10, 0}, 0.5, Ease::Linear).OnComplete([&] { done = true; }));
    m.Frame(0.25);
    EXPECT_FLOAT_EQ(n->localPosition.x, kind == TimeKind::Game ? 0 : 5);
    m.Frame(0.25);
    EXPECT_EQ(done, kind == TimeKind::Real);
  }
}

// Two engines on one thread, stepped in turn: each frees only its own destroyed nodes and
// each is the current engine inside its own step.
TEST(EngineLifetimes, TwoEnginesShareNeitherFreeListNorCurrentEngine) {
  ManualEngine a, b;
  std::vector<Engine*> seen;
  a.eng.AddUpdate({}, [&](double) { seen.push_back(Engine::Current()); });
  b.eng.AddUpdate({}, [&](double) { seen.push_back(Engine::Current()); });
  a.Frame();
  b.Frame();
  EXPECT_EQ(seen, (std::vector<Engine*>{&a.eng, &b.eng}));

  Node* inA = a.Root().AddChild<Node>("inA");
  std::weak_ptr<Node> weakA = inA->weak_from_this();
  // A tree outside every scene goes to the list of the engine that is stepping.
  auto loose = Node::CreateRoot();
  std::weak_ptr<Node> weakLoose = loose->AddChild<Node>("loose")->weak_from_this();
  a.eng.AddUpdate({}, [&](double) {
    if (auto n = weakLoose.lock()) n->Destroy();
  });
  inA->Destroy();
  EXPECT_EQ(a.eng.DestroyedNodes().Size(), 1u);
  EXPECT_EQ(b.eng.DestroyedNodes().Size(), 0u);
  b.Frame();
  EXPECT_FALSE(weakA.expired());
  a.Frame();
  EXPECT_TRUE(weakA.expired());
  EXPECT_TRUE(weakLoose.expired());

  {
    Engine::Scope scope(a.eng);
    EXPECT_EQ(Engine::Current(), &a.eng);
  }
  EXPECT_EQ(Engine::Current(), &b.eng);  // the newest engine outside any step or scope
}

TEST(EngineLifetimes, EnginesMayEndInAnyOrder) {
  auto older = std::make_unique<ManualEngine>();
  auto newer = std::make_unique<ManualEngine>();
  Engine* kept = &newer->eng;
  older.reset();
  EXPECT_EQ(Engine::Current(), kept);
  newer->Frame();
  newer.reset();
  EXPECT_EQ(Engine::Current(), nullptr);
  // A tree with no engine at all keeps its destroyed nodes until the tree goes.
  auto root = Node::CreateRoot();
  std::weak_ptr<Node> child = root->AddChild<Node>("c")->weak_from_this();
  child.lock()->Destroy();
  EXPECT_FALSE(child.expired());
  root.reset();
  EXPECT_TRUE(child.expired());
}

// A flow that reads top to bottom: deal, then the question, then the exchange.
TEST(Await, FlowAwaitsSequencesAndTasksInOrder) {
  ManualEngine m;
  Node* table = m.Root().AddChild<Node>("table");
  Node* card = table->AddChild<Node>("card");
  Log log;
  auto question = [](Log* log) -> Task {
    log->push_back("question asked");
    co_await WaitSeconds(0.5);
    log->push_back("question answered");
  };
  auto flow = [](Handle<Node> table, Handle<Node> card, Log* log,
                 std::function<Task(Log*)> question) -> Task {
    auto& eng = Engine::Get();
    Outcome dealt = co_await Finished(eng.Tweens().Play(Sequence().MoveLocal(card.Get(), {3, 0}, 0.3)));
    log->push_back(std::string("deal ") + Name(dealt));
    Outcome asked = co_await Finished(eng.Tasks().Start(table, question(log)));
    log->push_back(std::string("question ") + Name(asked));
    Outcome swapped = co_await Finished(eng.Tweens().Play(Sequence().MoveLocal(card.Get(), {0, 0}, 0.2)));
    log->push_back(std::string("exchange ") + Name(swapped));
  };
  auto h = m.eng.Tasks().Start(table, flow(table->GetHandle(), card->GetHandle(), &log, question));
  m.Run(2.0);
  EXPECT_EQ(log, (Log{"deal completed", "question asked", "question answered", "question completed",
                      "exchange completed"}));
  EXPECT_FLOAT_EQ(card->localPosition.x, 0);
  EXPECT_FALSE(h.Running());
}

// What the awaiting task sees for each way the awaited thing can end. The awaiting task
// belongs to a node that stays, so it must resume, and never inside the call that ended it.
TEST(Await, EveryEndResumesTheAwaitingTaskWithItsOutcome) {
  struct Case {
    const char* name;
    bool awaitsTask;
    std::function<void(ManualEngine&, TweenHandle&, TaskHandle&, Node*)> end;
    const char* outcome;
  };
  const Case cases[] = {
      {"tween runs out", false, [](ManualEngine& m, TweenHandle&, TaskHandle&, Node*) { m.Run(1.2); },
       "completed"},
      {"tween killed", false,
       [](ManualEngine& m, TweenHandle& t, TaskHandle&, Node*) { m.eng.Tweens().Kill(t); }, "cancelled"},
      {"tween killed completing", false,
       [](ManualEngine& m, TweenHandle& t, TaskHandle&, Node*) { m.eng.Tweens().Kill(t, true); },
       "completed"},
      {"tweens completed without callbacks", false,
       [](ManualEngine& m, TweenHandle&, TaskHandle&, Node*) { m.eng.Tweens().CompleteAll(false); },
       "completed"},
      {"all tweens killed", false,
       [](ManualEngine& m, TweenHandle&, TaskHandle&, Node*) { m.eng.Tweens().KillAll(); }, "cancelled"},
      {"tween owner destroyed", false,
       [](ManualEngine& m, TweenHandle&, TaskHandle&, Node* owner) {
         owner->Destroy();
         m.Frame();
       },
       "cancelled"},
      {"task returns", true, [](ManualEngine& m, TweenHandle&, TaskHandle&, Node*) { m.Run(1.2); },
       "completed"},
      {"task stopped", true, [](ManualEngine&, TweenHandle&, TaskHandle& k, Node*) { k.Stop(); },
       "cancelled"},
      {"task owner destroyed", true,
       [](ManualEngine& m, TweenHandle&, TaskHandle&, Node* owner) {
         owner->Destroy();
         m.Frame();
       },
       "cancelled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManualEngine m;
    Node* watcher = m.Root().AddChild<Node>("watcher");
    Node* owner = m.Root().AddChild<Node>("owner");
    Log log, sleeper;
    TweenHandle tween;
    TaskHandle task;
    if (c.awaitsTask) {
      task = m.eng.Tasks().Start(owner, Sleep(1.0, &sleeper));
      m.eng.Tasks().Start(watcher, AwaitTask(task, &log));
    } else {
      tween = m.eng.Tweens().Play(Sequence().MoveLocal(owner, {1, 0}, 1.0));
      m.eng.Tasks().Start(watcher, AwaitTween(tween, &log));
    }
    m.Frame();
    const bool endedByFrames = c.name == std::string("tween runs out") || c.name == std::string("task returns") ||
                               std::string(c.name).find("destroyed") != std::string::npos;
    c.end(m, tween, task, owner);
    if (!endedByFrames) {
      EXPECT_EQ(log, (Log{"waiting"})) << "resumed inside the call that ended it";
    }
    m.Frame();
    m.Frame();
    EXPECT_EQ(log, (Log{"waiting", c.outcome}));
  }
}

TEST(Await, FailedTaskEmptyHandleAndLongEndedHandleAllResume) {
  ManualEngine m;
  Node* watcher = m.Root().AddChild<Node>("watcher");
  Log sleeper, failed, empty, old;
  auto failing = m.eng.Tasks().Start(watcher, Sleep(0.1, &sleeper, true));
  m.eng.Tasks().Start(watcher, AwaitTask(failing, &failed));
  m.eng.Tasks().Start(watcher, AwaitTween(TweenHandle{}, &empty));
  auto done = m.eng.Tweens().Play(Sequence().MoveLocal(watcher, {1, 0}, 0.1));
  m.Run(1.0);
  ASSERT_FALSE(done.Playing());
  m.eng.Tasks().Start(watcher, AwaitTween(done, &old));
  EXPECT_EQ(old, (Log{"waiting"}));  // an end known already still waits for the tick
  m.Frame();
  EXPECT_EQ(failed, (Log{"waiting", "cancelled"}));
  EXPECT_EQ(empty, (Log{"waiting", "cancelled"}));
  EXPECT_EQ(old, (Log{"waiting", "completed"}));
}

// The awaiting task's own owner going away drops it, whatever it awaits and however that
// ends later; sharing the owner with the awaited sequence drops both.
TEST(Await, AwaitingTaskOfAGoneOwnerIsNeverResumed) {
  for (bool sharedOwner : {false, true}) {
    SCOPED_TRACE(sharedOwner ? "shared owner" : "own owner");
    ManualEngine m;
    Node* watcher = m.Root().AddChild<Node>("watcher");
    Node* mover = sharedOwner ? watcher : m.Root().AddChild<Node>("mover");
    Log log, sleeper;
    auto tween = m.eng.Tweens().Play(Sequence().MoveLocal(mover, {1, 0}, 0.5));
    auto task = m.eng.Tasks().Start(mover, Sleep(0.5, &sleeper));
    m.eng.Tasks().Start(watcher, AwaitTween(tween, &log));
    m.eng.Tasks().Start(watcher, AwaitTask(task, &log));
    m.Frame();
    watcher->Destroy();
    m.Run(1.0);
    EXPECT_EQ(log, (Log{"waiting", "waiting"}));
    EXPECT_EQ(sleeper, sharedOwner ? Log{} : Log{"slept"});
    EXPECT_EQ(m.eng.Tasks().RunningCount(), 0u);
  }
}

TEST(Await, TaskAwaitingItselfResumesCancelledInsteadOfHanging) {
  ManualEngine m;
  Log log;
  auto self = std::make_shared<TaskHandle>();
  auto selfish = [](std::shared_ptr<TaskHandle> me, Log* log) -> Task {
    co_await WaitNextFrame();
    log->push_back(Name(co_await Finished(*me)));
  };
  *self = m.eng.Tasks().Start(&m.Root(), selfish(self, &log));
  m.Run(0.1);
  EXPECT_EQ(log, (Log{"cancelled"}));
}

// A handle kept after the end still tells how it ended, but keeps nothing of what the
// sequence's callbacks or the task's frame captured (a capture of its own handle would
// otherwise never be freed).
TEST(Await, KeptHandlesHoldNoCaptures) {
  ManualEngine m;
  Node* n = m.Root().AddChild<Node>("n");
  auto token = std::make_shared<int>(0);
  auto tween = std::make_shared<TweenHandle>();
  *tween = m.eng.Tweens().Play(Sequence().MoveLocal(n, {1, 0}, 0.1).OnComplete([token, tween] { ++*token; }));
  auto holder = [](std::shared_ptr<int> kept) -> Task {
    co_await WaitSeconds(0.1);
    ++*kept;
  };
  auto task = m.eng.Tasks().Start(n, holder(token));
  EXPECT_EQ(token.use_count(), 3);
  m.Run(0.5);
  EXPECT_EQ(*token, 2);
  EXPECT_EQ(token.use_count(), 1);
  Log log;
  m.eng.Tasks().Start(&m.Root(), AwaitTween(*tween, &log));
  m.eng.Tasks().Start(&m.Root(), AwaitTask(task, &log));
  m.Frame();
  EXPECT_EQ(log, (Log{"waiting", "waiting", "completed", "completed"}));
}
