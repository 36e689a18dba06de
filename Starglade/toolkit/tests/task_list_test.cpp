// The task list's pass semantics: removal during a pass, tasks added during a pass, owned
// records freed at the right moment.
#include <string>

#include "fixtures.h"
#include "toolkit/task_list.h"

namespace {

std::string g_trace;

struct Record {
  char name;
  int runsLeft;  // the step returns 0 on the call that brings this to 0
  int* freedFlag;
};

int Step(TaskNode* node) {
  Record* r = static_cast<Record*>(node->data);
  g_trace += r->name;
  return --r->runsLeft > 0;
}

TaskNode* Add(TaskList* list, Record* r, int owns, TaskFunc fn = Step) {
  TaskNode* n = list->AddTask(list);
  EXPECT_EQ(n->fn, nullptr);
  n->fn = fn;
  n->data = r;
  n->ownsData = owns;
  return n;
}

Record g_spawned = {'D', 1, nullptr};
TaskList* g_list = nullptr;

int SpawningStep(TaskNode* node) {
  g_trace += 'A';
  Add(g_list, &g_spawned, 0);
  node->fn = Step;  // spawns once
  return 1;
}

std::vector<std::string> Order(TaskList* list) {
  std::vector<std::string> out;
  for (TaskNode* p = list->head->next; p != list->tail; p = p->next)
    out.push_back(std::string(1, static_cast<Record*>(p->data)->name));
  return out;
}

}  // namespace

TEST(TaskList, APassRunsEveryTaskAndDropsThoseThatEnd) {
  TaskList* list = NewTaskList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->RunTasks(list), 1);  // empty: nothing to call
  Record a = {'A', 5, nullptr}, b = {'B', 1, nullptr}, c = {'C', 5, nullptr};
  Add(list, &a, 0);
  Add(list, &b, 0);
  Add(list, &c, 0);
  g_trace.clear();
  EXPECT_EQ(list->RunTasks(list), 1);
  EXPECT_EQ(g_trace, "ABC");
  EXPECT_EQ(Order(list), (std::vector<std::string>{"A", "C"}));
  // Links stay consistent both ways after the removal.
  EXPECT_EQ(list->tail->prev->prev, list->head->next);
  g_trace.clear();
  list->RunTasks(list);
  EXPECT_EQ(g_trace, "AC");
  list->Release(list);
}

TEST(TaskList, ATaskAddedDuringAPassRunsInThatPass) {
  g_list = NewTaskList();
  Record a = {'A', 5, nullptr}, c = {'C', 5, nullptr};
  Add(g_list, &a, 0, SpawningStep);
  Add(g_list, &c, 0);
  g_trace.clear();
  g_spawned.runsLeft = 1;
  g_list->RunTasks(g_list);
  EXPECT_EQ(g_trace, "ACD");            // D after C, in the same pass
  EXPECT_EQ(Order(g_list).size(), 2u);  // and gone again (it returned 0)
  g_list->Release(g_list);
  g_list = nullptr;
}

TEST(TaskList, OwnedRecordsAreFreedWithTheirTaskOthersAreLeft) {
  // Run under the address sanitizer, a record freed twice or never freed shows there; here
  // the records that are not owned must still be intact afterwards.
  TaskList* list = NewTaskList();
  Record* once = NewTaskRecord<Record>(Record{'X', 1, nullptr});
  Record* kept = NewTaskRecord<Record>(Record{'Y', 9, nullptr});
  Record local = {'Z', 9, nullptr};
  ASSERT_NE(once, nullptr);
  Add(list, once, 1);   // ends on its first call: freed right after it
  Add(list, kept, 1);   // freed by Release
  Add(list, &local, 0);
  Add(list, &local, 2);  // only exactly 1 means owned
  g_trace.clear();
  list->RunTasks(list);
  EXPECT_EQ(g_trace, "XYZZ");
  EXPECT_EQ(Order(list), (std::vector<std::string>{"Y", "Z", "Z"}));
  list->Release(list);
  EXPECT_EQ(local.name, 'Z');
  EXPECT_EQ(local.runsLeft, 7);
}

TEST(TaskList, ATaskWithoutAStepIsDroppedNotCalled) {
  TaskList* list = NewTaskList();
  TaskNode* n = list->AddTask(list);
  n->data = nullptr;
  n->ownsData = 0;
  Record a = {'A', 5, nullptr};
  Add(list, &a, 0);
  g_trace.clear();
  list->RunTasks(list);
  EXPECT_EQ(g_trace, "A");
  EXPECT_EQ(list->head->next->data, &a);
  list->Release(list);
}
