// The main window's pages, by address within the page (history style, no "#").
// The classroom and pupil pages are loaded when first shown: the start page's
// first frame does not wait for their code.
import { createRouter, createWebHistory, type Router, type RouterHistory } from 'vue-router';
import HomeView from './HomeView.vue';

export function createAppRouter(history: RouterHistory = createWebHistory()): Router {
  return createRouter({
    history,
    routes: [
      { path: '/', name: 'home', component: HomeView },
      { path: '/:classroomId', name: 'classroom', component: () => import('../classroom/ClassroomView.vue'), props: true },
      { path: '/:classroomId/:studentId', name: 'student', component: () => import('../student/StudentView.vue'), props: true },
    ],
  });
}
