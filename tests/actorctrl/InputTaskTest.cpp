#include "actorctrl/InputTask.h"

#include <gtest/gtest.h>

#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "input/InputManager.h"

TEST(InputTask, WithoutAManagerItAnswersOneAndWithOneItPollsAndDelivers)
{
    EnlistProgramClasses();
    RegisterStaticClasses();
    CInputTask task;
    EXPECT_EQ(task.GetClassID(), 16002u);
    EXPECT_TRUE(task.IsKindOf(CTask::kClassID));
    EXPECT_EQ(task.Init(nullptr), 0);
    EXPECT_EQ(task.Execute(16.0f, 16.0f), 1);

    CInputManager manager(nullptr);
    task.SetInputManager(&manager);
    EXPECT_EQ(task.GetInputManager(), &manager);
    EXPECT_EQ(task.Execute(16.0f, 16.0f), 0);
    EXPECT_EQ(task.Shutdown(), 0);
}
