// The main window's pages, by address within the page (history style, no "#").
// The classroom and pupil pages are loaded when first shown: the start page's
// first frame does not wait for their code.
import { createRouter, createWebHistory, type Router, type RouterHistory } from 'vue-router';
import HomeView from './HomeView.vue';

const classroomPage = () => import('../classroom/ClassroomView.vue');
const pupilPage = () => import('../student/StudentView.vue');

/**
 * Starts loading the classroom page, which a start with a classroom shows
 * next, while the page waits for the host to read the data. A failure is
 * left to the router, which loads the page again when it is shown.
 */
export function preloadClassroomPage(): void {
  classroomPage().catch(() => undefined);
}

export function createAppRouter(history: RouterHistory = createWebHistory()): Router {
  return createRouter({
    history,
    routes: [
      { path: '/', name: 'home', component: HomeView },
      { path: '/:classroomId', name: 'classroom', component: classroomPage, props: true },
      { path: '/:classroomId/:studentId', name: 'student', component: pupilPage, props: true },
    ],
  });
}
