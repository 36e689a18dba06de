// TaskList: a doubly linked list of tasks between two sentinels.
#include "toolkit/task_list.h"

#include <cstdio>
#include <cstring>

TaskList* g_TaskList = nullptr;

namespace {

TaskNode* NewNode() { return static_cast<TaskNode*>(calloc(1, sizeof(TaskNode))); }

void FreeNode(TaskNode* node) {
  if (node->data && node->ownsData == 1) free(node->data);
  free(node);
}

}  // namespace

TaskList* NewTaskList() {
  TaskList* list = static_cast<TaskList*>(calloc(1, sizeof(TaskList)));
  if (!list) return nullptr;
  list->Init = TaskList_Init;
  list->Init(list);
  if (!list->head || !list->tail) {
    free(list->head);
    free(list->tail);
    free(list);
    return nullptr;
  }
  return list;
}

void TaskList_Init(TaskList* list) {
  list->head = NewNode();
  list->tail = NewNode();
  if (list->head && list->tail) {
    list->head->next = list->tail;
    list->tail->prev = list->head;
  }
  list->Release = TaskList_Release;
  list->RunTasks = TaskList_RunTasks;
  list->AddTask = TaskList_AddTask;
}

TaskNode* TaskList_AddTask(TaskList* list) {
  if (!list || !list->head || !list->tail) return nullptr;
  TaskNode* node = NewNode();
  if (!node) return nullptr;
  TaskNode* tail = list->tail;
  node->prev = tail->prev;
  node->next = tail;
  tail->prev->next = node;
  tail->prev = node;
  return node;
}

int TaskList_RunTasks(TaskList* list) {
  if (!list || !list->head) return 1;
  TaskNode* p = list->head->next;
  while (p && p != list->tail) {
    // A task whose step was never filled in is a fault of the code that added it: it is
    // dropped (one stderr line) instead of being called.
    int r;
    if (p->fn) {
      r = p->fn(p);
    } else {
      fprintf(stderr, "TaskList: a task without a step is removed\n");
      r = 0;
    }
    TaskNode* q = p;
    p = p->next;  // read after the step: tasks it appended run in this pass
    if (r == 0) TaskList_RemoveTask(list, q);
  }
  return 1;
}

void TaskList_RemoveTask(TaskList* list, TaskNode* node) {
  (void)list;
  node->prev->next = node->next;
  node->next->prev = node->prev;
  FreeNode(node);
}

void TaskList_Release(TaskList* list) {
  if (!list) return;
  if (list->head) {
    TaskNode* p = list->head->next;
    while (p && p != list->tail) {
      TaskNode* next = p->next;
      FreeNode(p);
      p = next;
    }
  }
  free(list->head);
  free(list->tail);
  free(list);
}
