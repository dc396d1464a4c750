// Objects the game's scripts name before any code of theirs exists: declared
// without events, so the data file holds them by name and the names resolve.
#include "krs/krs.h"

namespace game {

KRS_OBJECT(LuckyIcon)
KRS_OBJECT(Crab)
KRS_OBJECT(Main)
KRS_OBJECT(TransitionManager)
KRS_OBJECT(SequencePlaceholder)
KRS_OBJECT(UnityAnalyticsController)
KRS_OBJECT(AnalyticsAsyncObserver)
KRS_OBJECT(Horrifi)
KRS_OBJECT(DeactivationManager)
KRS_OBJECT(EnemyWrapManager)
KRS_OBJECT(__ZuziriController)
KRS_OBJECT(__oSparkleStore)
KRS_OBJECT(ZodControllerObject)
KRS_OBJECT(DurizControllerObject)
KRS_OBJECT(Upgrade)
KRS_OBJECT(RunFinished)
KRS_OBJECT(Timevoid)
KRS_OBJECT(ScoreKeeper)
KRS_OBJECT(LockedDoor)
KRS_OBJECT(WarpEntry)
KRS_OBJECT(Player)
KRS_OBJECT(ExplosionForShow)
KRS_OBJECT(TheFly)
KRS_OBJECT(EscapeArtist)
KRS_OBJECT(WarpGun)
KRS_OBJECT(SpecialWaterAnimator)
KRS_OBJECT(HangLineController)

} // namespace game
