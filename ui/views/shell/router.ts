// The main window's pages, by address within the page (history style, no "#").
import { createRouter, createWebHistory, type Router, type RouterHistory } from 'vue-router';
import ClassroomView from '../classroom/ClassroomView.vue';
import HomeView from './HomeView.vue';
import StudentView from '../student/StudentView.vue';

export function createAppRouter(history: RouterHistory = createWebHistory()): Router {
  return createRouter({
    history,
    routes: [
      { path: '/', name: 'home', component: HomeView },
      { path: '/:classroomId', name: 'classroom', component: ClassroomView, props: true },
      { path: '/:classroomId/:studentId', name: 'student', component: StudentView, props: true },
    ],
  });
}
