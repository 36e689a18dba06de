// The task list: step functions with their data, run once per frame in the order added and
// dropped when their step returns 0. A record of function slots: the creator allocates it with
// malloc (or NewTaskList), stores TaskList_Init in Init and calls it through that slot.
//
// Owned data (ownsData == 1) is released with free(), so a record handed to the list must come
// from malloc; records with a table of virtual operations are built in that memory with
// placement new (NewTaskRecord does both) and must need no clean-up of their own.
#pragma once

#include <cstdlib>
#include <new>
#include <type_traits>

struct TaskNode;
typedef int (*TaskFunc)(TaskNode* node);

struct TaskNode {
  TaskFunc fn;
  TaskNode* next;
  TaskNode* prev;
  void* data;
  int ownsData;  // exactly 1: the list frees data with the node
};

struct TaskList {
  void (*Init)(TaskList* list);
  void (*Release)(TaskList* list);
  int (*RunTasks)(TaskList* list);
  TaskNode* (*AddTask)(TaskList* list);
  TaskNode* head;  // sentinel before the first task
  TaskNode* tail;  // sentinel after the last task
};

void TaskList_Init(TaskList* list);
void TaskList_Release(TaskList* list);
int TaskList_RunTasks(TaskList* list);
TaskNode* TaskList_AddTask(TaskList* list);
void TaskList_RemoveTask(TaskList* list, TaskNode* node);

// Allocates a record, stores TaskList_Init in its first slot and calls it; NULL when out of
// memory.
TaskList* NewTaskList();

// A record for a task that owns its data: malloc'd memory with T built in it, as the list's
// free() expects. NULL when out of memory.
template <typename T, typename... Args>
T* NewTaskRecord(Args&&... args) {
  static_assert(std::is_trivially_destructible<T>::value,
                "the task list frees owned records without running a destructor");
  void* p = malloc(sizeof(T));
  return p ? new (p) T(static_cast<Args&&>(args)...) : nullptr;
}

// The current scene's list (each scene load makes a new one, its release frees it).
extern TaskList* g_TaskList;
